#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/bridge/IImageHelper.h"
#include "platform/graphics/Image.h"
#include "services/core/Enums.h"
#include "services/core/GuardedText.h"
#include "services/core/ImgException.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::runtime {
class MessageTable;
}
namespace dobrelant::ui {
class ImageView;
}

namespace dobrelant::graphics {
class RendererContext;
}

namespace dobrelant::services {

// The image utility service: the document settings of the native library, page compression, the
// working folders, and (in their own files) loading, transforms and document building. One shared
// instance; every operation runs on the caller's thread and may be called from any thread.
//
// Failures are reported through the class-wide LastError text (the fixed message with the current
// Tag appended), often copied to Config::CaptureSupport::LastLogInfo and printed, and through the
// result: false, empty, or a thrown ImgException.
//
// A path text that holds a NUL byte names no file here: every operation refuses it with the
// failure it gives for a file it cannot read or write.
class ImgHelper {
 public:
  static ImgHelper& shared();
  static ImgHelper& GetInstance() { return shared(); }

  static std::string LastError();
  static void setLastError(std::string_view text);

  // The entries by message name ("CompressToJPEG::", "SetDPI:", ...), for hosts that bind by name.
  // Instance entries take the receiver first; "new" makes a further instance, which replaces the
  // process-wide native settings with fresh defaults.
  static const runtime::MessageTable& messages();

  ImgHelper(const ImgHelper&) = delete;
  ImgHelper& operator=(const ImgHelper&) = delete;

  // Properties. Only Tag is read by the library (it ends most failure texts).
  bool CheckParentPath() const { return checkParentPath_; }
  void setCheckParentPath(bool value) { checkParentPath_ = value; }
  std::string Tag() const;
  void setTag(std::string_view tag);
  bool AutoCreateThumbNail() const { return autoCreateThumbNail_; }
  void setAutoCreateThumbNail(bool value) { autoCreateThumbNail_ = value; }
  std::string AppIdentifier() const;
  void setAppIdentifier(std::string_view identifier);

  // Document settings, forwarded to the native settings.
  void SetResizeMode(ResizeMode mode);
  void SetImageQuality(ImageQuality value);
  ImageQuality GetImageQuality();
  // Custom sides are 0 or more: a negative, not-a-number or infinite side is refused and the
  // previous page kept (for a custom layout, its layout and both sides). The page in pixels that
  // GetRequiredWidth and GetRequiredHeight answer is at most 200 megapixels (a larger layout gives
  // the largest page of its shape) and within what a page side can be at the resolution.
  void SetCustomLayOutInPixels(std::int64_t CustomWidth, std::int64_t CustomHeight);
  void SetCustomLayOut(double CustomWidth, double CustomHeight);
  void SetPageLayout(LayoutType layout);
  LayoutType GetPageLayout();
  void SetCustomWidth(double inches);
  double GetCustomWidth();
  void SetCustomHeight(double inches);
  double GetCustomHeight();
  void SetDPI(DPI dpi);
  DPI GetDPI();
  void SetConversionType(ConversionType type);
  ConversionType GetConversionType();
  void SetMaxSize(std::int32_t size);
  std::int32_t GetMaxSize();
  std::int32_t GetRequiredWidth();
  std::int32_t GetRequiredHeight();
  void SetThumbnailHeight(std::int32_t height);
  std::int32_t GetThumbnailHeight();
  void setThumbnailWidth(std::int32_t width);
  std::int32_t GetThumbnailWidth();
  std::int32_t GetJPEGQuality();
  float GetSamplingSize(std::int32_t SampleHeight, std::int32_t SampleWidth, std::int32_t requiredHeight,
                        std::int32_t requiredWidth);
  // "Photo_Quality", "Document_Quality" or "Compressed_Document"; nullopt for any other value.
  std::optional<std::string> GetCurrentImageQuality();

  // Page compression: orientation repair, resize to the required page size by the resize mode,
  // JPEG at the settings' quality recording the settings' resolution. Never throws; false and
  // LastError on failure, and a good file already at the path is then left as it was.
  bool CompressToJPEG(const graphics::Image& image, std::string_view outputURI);

  // Loading and thumbnails: reduced by the native sampling percentage on both sides, redrawn at
  // scale 1. Throw ImgException.
  graphics::Image LoadImage(std::string_view inputURI, std::int64_t reqHeight, std::int64_t reqWidth);
  // The image itself when it already fits the box (turned to the image's orientation).
  graphics::Image GetThumbnail(const graphics::Image& bm, std::int32_t rHeight, std::int32_t rWidth,
                               bool AspectRatio);
  // Writes the page file as CompressToJPEG does and answers its thumbnail within 600 x 600.
  graphics::Image CompressAndGetThumbnail(std::string_view inputURI, std::string_view outputURI);

  // Document building from page files: each page is re-compressed in place to the current
  // settings (through a temporary file), then the native builder writes the document. 0 on
  // success, 1 for failures found here, else the builder's own result. Never throw. An output
  // that is one of the pages (by any name or link) is refused before any page is touched.
  std::int32_t CreateTiffFileFromJpegArray(std::string_view workingFolder, const std::vector<std::string>& pages,
                                           std::string_view outputPath, DPI xResolution, DPI yResolution,
                                           std::int32_t quality);
  std::int32_t createPdfFileFromJpegArray(std::string_view workingFolder, const std::vector<std::string>& pages,
                                          std::string_view outputPath, DPI xResolution, DPI yResolution,
                                          std::int32_t quality);
  // The same at the current resolution and quality, answering "SUCCESS:::<path>" or
  // "FAILED:::<reason>". The document is written to the path given (a relative path is taken from
  // the process's working folder); Config's output folder only serves as the builder's working
  // folder. Every page file is re-compressed in place by each build.
  std::string BuildTiff(const std::vector<std::string>& ImageArray, std::string_view TiffFilePath);
  std::string BuildPdf(const std::vector<std::string>& ImageArray, std::string_view OutputFilePath);
  // BuildPdf / BuildTiff of the pages of the last finished capture.
  std::string GetPDFForLastCapture(std::string_view outputImagePath);
  std::string GetTiffForLastCapture(std::string_view outputImagePath);

  // Transforms. RotateBitmap turns the picture upright for its orientation value and throws
  // ImgException; the others report nothing.
  graphics::Image RotateBitmap(const graphics::Image& image, ImageOrientation orientation);
  // The pixel rectangle (clipped), or the image itself when nothing of it remains.
  graphics::Image cropImage(const graphics::Image& image, std::int64_t left, std::int64_t top, std::int64_t right,
                            std::int64_t bottom);
  // bottomImage on top of topImage, on a transparent canvas as wide as the wider one.
  graphics::Image CombineBitmaps(const graphics::Image& topImage, const graphics::Image& bottomImage);
  // The colour-controls filter at saturation 0; nothing for an image without pixels.
  std::optional<graphics::Image> ConvertToGrayScale(const graphics::Image& image);

  // ---- Library-internal operations (used by the screens, document building and tests) ----

  // The raw resize mode as stored; the message entry may store any integer.
  std::int64_t CurrentImageResizeMode() const { return currentImageResizeMode_; }
  void setCurrentImageResizeMode(std::int64_t mode) { currentImageResizeMode_ = mode; }

  // Dots per inch for two DPI raw values (x, y); an unknown value gives 200 and a LastError.
  std::pair<std::int32_t, std::int32_t> dpiPairValues(std::int64_t x, std::int64_t y);

  // How the current page size and resize mode draw an image of a given size in points: scaled by
  // (sx, sy) at `pixelsPerPoint`, and centred on a white canvas of that many pixels when padded.
  // Nothing for a resize mode outside the three.
  struct PageFit {
    double sx = 1;
    double sy = 1;
    double pixelsPerPoint = 1;
    std::optional<graphics::Size> canvas;
  };
  std::optional<PageFit> pageFit(graphics::Size size);
  // The pixels that the page drawing of an image of `size` points fills (not numbers for an
  // unknown resize mode).
  graphics::Size pagePixelSize(graphics::Size size);
  // Throws ImgException(BITMAP_RESIZE_ERROR) for a resize mode outside the three.
  graphics::Image resizeToRequiredSize(const graphics::Image& image);
  // A host's photo file for CompressToJPEG, decoded with only the pixels the page needs and
  // already upright; nothing when it cannot be read.
  std::optional<graphics::Image> loadPagePhoto(const std::filesystem::path& path);
  // CompressToJPEG of loadPagePhoto(photo), with the same page and the same texts, but a JPEG is
  // drawn onto the page as its rows are decoded, so that the whole photo is never held (a turned
  // one's page is held whole instead). `unreadable` where loadPagePhoto gives nothing: nothing is
  // then written and no text set.
  enum class PagePhotoResult { written, unreadable, notCompressed };
  PagePhotoResult compressPagePhoto(const std::filesystem::path& photo, std::string_view outputURI);
  // A new image of (w x sx, h x sy) points at the screen scale factor.
  graphics::Image scaleImageBy(const graphics::Image& image, double sx, double sy);
  // The same pixels with the scale that makes an encoder record `dpi`; nullopt without pixels.
  std::optional<graphics::Image> applyDpiScale(const graphics::Image& image, double dpi);
  // Writes the image as a whole new file (a temporary file renamed over the path). Throws
  // ImgException(CREATE_FILE_ERROR) when nothing could be written.
  bool saveImage(const graphics::Image& image, CompressFormat format, std::int64_t quality, std::string_view path);

  // Working folders: a folder that exists (or could be created) and takes a file; the default
  // folder "DobrelantDemoWorking1" under the user's documents, or "" when it is unusable.
  bool validateDirectory(std::string_view path);
  std::string defaultWorkingDirectory();

  // Rotation about the centre onto the floored bounding box; positive turns clockwise on screen.
  // Throw ImgException(IMAGE_ROTATION_ERROR).
  graphics::Image rotateImage(const graphics::Image& image, std::int64_t degrees, bool mirror);
  graphics::Image rotateByRadians(const graphics::Image& image, float radians);
  // The centred largest rectangle of width / height `ratio`; nothing for an image without pixels.
  std::optional<graphics::Image> cropToAspectRatio(const graphics::Image& image, double ratio);
  // A point of an image view that shows its image fitted and centred, in the image's pixels;
  // nothing when the view shows no image or has no area.
  static std::optional<graphics::Point> viewPointToImagePoint(const ui::ImageView& view, graphics::Point point);
  // The native document crop of the view's image along a quadrilateral given in view points
  // (first four used), warped when Config's PerspectiveCorrection is on. Nothing when it fails.
  std::optional<graphics::Image> perspectiveCrop(std::span<const graphics::Point> quad, const ui::ImageView& view,
                                                 std::span<const graphics::Point> bounds);
  // GetThumbnail's sampling percentage for an image of `size` points (the box turned to the
  // image), and the size it reduces such an image to; nothing when a side does not fit 32 bits.
  std::optional<float> thumbnailPercentage(graphics::Size size, std::int32_t rHeight, std::int32_t rWidth);
  graphics::Size thumbnailSize(graphics::Size size, std::int32_t rHeight, std::int32_t rWidth);
  // Throws ImgException(BITMAP_RESIZE_ERROR) when nothing could be drawn.
  graphics::Image drawAtSize(const graphics::Image& image, graphics::Size size);

  // Sets LastError and, as asked, copies it to LastLogInfo and prints it.
  enum class Echo { none, lastLogInfo, lastLogInfoAndConsole };
  static void reportError(std::string_view text, Echo echo);

  enum class DocumentFormat { tiff, pdf };

 private:
  ImgHelper();
  std::int32_t buildDocument(DocumentFormat format, std::string_view workingFolder,
                             const std::vector<std::string>& pages, std::string_view outputPath, DPI xResolution,
                             DPI yResolution, std::int32_t quality);
  friend struct ImgHelperFactory;
  // What resizeToRequiredSize draws, not yet drawn: a renderer and its drawing (which holds the
  // image). Nothing where resizeToRequiredSize gives an empty image; throws as it does.
  struct PageDrawing;
  // Draws a picture of some size in points into a rectangle of the page.
  using PictureDrawing = std::function<void(graphics::RendererContext&, const graphics::Rect&)>;
  std::optional<PageDrawing> pageDrawing(const graphics::Image& image);
  std::optional<PageDrawing> pageDrawing(graphics::Size size, const PictureDrawing& picture);
  std::optional<PageDrawing> scaledDrawing(graphics::Size size, const PictureDrawing& picture, double sx, double sy);
  // The JPEG of saveImage(the drawing's image, jpeg, quality, path) without the page ever held
  // whole: the drawing goes into the encoder a band of rows at a time. Drawn across a turned
  // photo's stored rows (ImageRenderer::bands), the page is held whole and then encoded. Nothing
  // to draw gives no data, as an empty image does.
  std::vector<std::uint8_t> encodePage(const std::optional<PageDrawing>& page, std::int64_t quality,
                                       graphics::Orientation across = graphics::Orientation::up);
  // Writes encoded JPEG data as the page file and reports as saveImage does; throws
  // ImgException(CREATE_FILE_ERROR) for no data or a failed write.
  bool writeJPEG(const std::vector<std::uint8_t>& data, std::string_view path);

  std::atomic<bool> checkParentPath_{false};
  std::atomic<bool> autoCreateThumbNail_{true};
  std::atomic<std::int64_t> currentImageResizeMode_{1};
  GuardedText tag_;
  GuardedText appIdentifier_;
  native::IImageHelper Handle;
};

// Redraws an image so that its pixels stand upright (orientation up, scale 1, one pixel per
// point). An upright image comes back as it is; an image that cannot be redrawn comes back
// unchanged, still tagged with its orientation, so that callers always get a drawable image.
graphics::Image fixOrientation(const graphics::Image& image);

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
