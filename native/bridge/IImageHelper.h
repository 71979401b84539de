#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "native/imagehelper/ImageHelper.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::native {

// The settings bridge: the object face of the flat ImageHelper_* functions for the service layer.
// All instances share one process-wide settings object; constructing a bridge replaces it with a
// fresh one (initial settings, 88 x 88 thumbnails), so settings made before are gone. A message
// that is running while another thread constructs a bridge keeps the object it started with; the
// replaced object ends once the last such message has returned.
class IImageHelper {
 public:
  IImageHelper();

  // The current shared handle (null before the first bridge is constructed).
  static ImageHelperHandle handle();

  void OnLoad();
  void OnUnLoad();

  void setImageQuality(std::int32_t quality);
  void setPageLayout(std::int32_t layout);
  void setDPI(std::int32_t index);
  void setConversionType(std::int32_t type);
  void setMaxSize(std::int32_t size);
  void setThumbnailHeight(std::int32_t height);
  void setThumbnailWidth(std::int32_t width);
  void setCustomWidth(double inches);
  void setCustomHeight(double inches);

  std::int64_t getImageQuality();
  std::int64_t getPageLayout();
  std::int64_t getDPI();
  std::int64_t getConversionType();
  std::int64_t getMaxSize();
  std::int64_t getRequiredWidth();
  std::int64_t getRequiredHeight();
  std::int64_t getThumbnailHeight();
  std::int64_t getThumbnailWidth();
  std::int64_t getJPEGQuality();
  double getCustomWidth();
  double getCustomHeight();

  float getSamplingSize(std::int32_t sampleHeight, std::int32_t SampleWidth, std::int32_t ReqiredHeight,
                        std::int32_t RequiredWidth);

  // The two document messages: each copies its texts, runs the flat builder on the shared object
  // and answers its result unchanged (0 success, non-zero failure). A path text holding a NUL byte
  // cannot pass as a C text: the build is refused with -1 before any builder runs.
  std::int32_t createTiffFile(const std::string& workingFolder, const std::vector<std::string>& FileArrayWithPath,
                              const std::string& OutputFileWithPath, std::int32_t XResolution,
                              std::int32_t YResolution, std::int32_t Quality);
  std::int32_t createPDFFile(const std::string& workingFolder, const std::vector<std::string>& fileArrayWithPath,
                             const std::string& outputFileWithPath, std::int32_t xResolution, std::int32_t yResolution,
                             std::int32_t quality);
};

}  // namespace dobrelant::native

DOBRELANT_PUBLIC_END
