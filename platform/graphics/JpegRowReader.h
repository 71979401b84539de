#pragma once
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegDecompression.h"

namespace dobrelant::graphics {

// A JPEG file decoded a few rows at a time, top to bottom, for a caller that draws the picture a
// band at a time and so never needs all of its pixels at once.
class JpegRowReader {
 public:
  // A JPEG file's stored rows, decoded at the smallest exact k/8 that covers `drawnSize` (given
  // the upright size, as loadImageFile asks it); nullptr for anything else (no JPEG, a header that
  // cannot be read), which the caller decodes whole.
  static std::unique_ptr<JpegRowReader> open(const std::filesystem::path& path, double scale,
                                             const DrawnPixelSize& drawnSize);
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  int width() const { return static_cast<int>(d_.info.output_width); }
  int height() const { return static_cast<int>(d_.info.output_height); }
  // Pixels per point: the image scale loadImageFile would give these pixels.
  double scale() const { return scale_; }
  // The EXIF turn that shows the stored rows upright.
  Orientation orientation() const { return orientation_; }

  // Decodes the next `count` rows into rows `first` onwards of `rows` (as wide as the picture).
  bool read(Bitmap& rows, int first, int count);
  // Decodes whatever rows were not read and ends the decode: true when the whole file was sound,
  // which a caller checks before it keeps anything drawn from the rows.
  bool finish();

 private:
  JpegRowReader() = default;

  std::FILE* file_ = nullptr;
  JpegDecompressor d_;
  std::vector<std::uint8_t> cmykRow_;
  double scale_ = 1;
  Orientation orientation_ = Orientation::up;
  bool ok_ = true;
};

}  // namespace dobrelant::graphics
