#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace dobrelant::native {

// The document settings and the page-size, quality and sampling rules that follow from them.
// Hosts and the service layer reach one object through the flat ImageHelper_* functions, so the
// fields are atomics: a page may be compressed on a worker thread while the host changes the
// resolution, and neither may see a torn value.
class CImageHelper {
 public:
  static constexpr std::array<std::int32_t, 6> dpiTable{100, 150, 200, 300, 500, 600};
  static constexpr std::array<double, 8> pageWidthTable{33.1102, 23.3858, 16.5354, 11.6929,
                                                        8.2677,  5.8268,  4.1339,  2.9134};
  static constexpr std::array<double, 8> pageHeightTable{46.811, 33.1102, 23.3858, 16.5354,
                                                         11.6929, 8.2677, 5.8268,  4.1339};
  // Layout 8 has no page of its own; it is given the default A4 page so that every layout yields a
  // defined page size in pixels.
  static constexpr std::int32_t undefinedSizeLayout = 8;
  static constexpr std::int32_t customLayout = 9;
  static constexpr std::int32_t undefinedSizeStandIn = 4;

  // Each setter with a range check throws std::invalid_argument and keeps the old value.
  void setImageQuality(std::int32_t quality);
  std::int32_t getImageQuality() const;
  void setPageLayout(std::int32_t layout);
  std::int32_t getPageLayout() const;
  // A custom side is a size in inches, 0 (no page) or more: a negative, not-a-number or infinite
  // side is refused with "invalid value" and the previous side kept.
  static bool isCustomSide(double inches);
  void setCustomWidth(double inches);
  double getCustomWidth() const;
  void setCustomHeight(double inches);
  double getCustomHeight() const;
  // Takes an index into dpiTable; getDPI answers the dots per inch it selects.
  void setDPI(std::int32_t index);
  std::int32_t getDPI() const;
  void setConversionType(std::int32_t type);
  std::int32_t getConversionType() const;
  // The maximum and thumbnail sizes are stored and returned only (nothing here reads them), so
  // every value is kept as given.
  void setMaxSize(std::int32_t size);
  std::int32_t getMaxSize() const;
  void setThumbnailWidth(std::int32_t width);
  std::int32_t getThumbnailWidth() const;
  void setThumbnailHeight(std::int32_t height);
  std::int32_t getThumbnailHeight() const;

  // The page in pixels: the resolution times the page's inches, truncated. No side is larger than
  // a page side can be at that resolution (mostPagePixels), and a page of more pixels in all than
  // a picture may have (kLargestPagePixels, 200 megapixels) is the largest of its shape within them.
  std::int32_t getRequiredWidth() const;
  std::int32_t getRequiredHeight() const;
  std::int32_t getJPEGQuality() const;
  float getSamplingSize(std::int32_t sampleHeight, std::int32_t sampleWidth, std::int32_t requiredHeight,
                        std::int32_t requiredWidth) const;

  // Build one multi-page document from JPEG page files, in list order. Each throws
  // std::invalid_argument with the reason when the build fails; the document takes the output's
  // place only when complete, so a failed build leaves whatever was there untouched.
  // The TIFF builder re-encodes every page at `quality`; the PDF builder keeps each JPEG as it is
  // and sizes its page by the JPEG's own density (the resolutions and quality are not used).
  void createTiffFileFromJpegArray(const char* workingFolder, const char* const* pages, std::int32_t count,
                                   const char* outputPath, std::int32_t xResolution, std::int32_t yResolution,
                                   std::int32_t quality);
  void createPdfFileFromJpegArray(const char* workingFolder, const char* const* pages, std::int32_t count,
                                  const char* outputPath, std::int32_t xResolution, std::int32_t yResolution,
                                  std::int32_t quality);

 private:
  struct PagePixels {
    std::int32_t width;
    std::int32_t height;
  };
  PagePixels requiredPage() const;
  double pageWidthInches() const;
  double pageHeightInches() const;

  std::atomic<std::int32_t> imageQuality{1};
  std::atomic<std::int32_t> pageLayout{4};
  std::atomic<double> customWidth{0.0};
  std::atomic<double> customHeight{0.0};
  std::atomic<std::int32_t> dpiIndex{2};
  std::atomic<std::int32_t> conversionType{0};
  std::atomic<std::int32_t> maxSize{0};
  std::atomic<std::int32_t> thumbnailWidth{0};
  std::atomic<std::int32_t> thumbnailHeight{0};
};

}  // namespace dobrelant::native
