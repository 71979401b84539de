#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "native/pdf/page_sides.h"
#include "native/pdf/proven_pages.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/PathText.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/graphics/JpegRowReader.h"
#include "platform/graphics/PixelLayout.h"
#include "platform/graphics/StreamedPicture.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::services {
namespace {

// JPEG cannot hold a side longer than this; a larger target is refused before any allocation.
constexpr double largestSide = 65500;

bool drawableSize(graphics::Size size, double scale) {
  const auto usable = [scale](double side) {
    return std::isfinite(side) && side > 0 && std::ceil(side * scale) <= largestSide;
  };
  return usable(size.width) && usable(size.height);
}

}  // namespace

struct ImgHelper::PageDrawing {
  graphics::ImageRenderer renderer;
  std::function<void(graphics::RendererContext&)> draw;
};

namespace {

auto imageDrawing(const graphics::Image& image) {
  return [image](graphics::RendererContext& context, const graphics::Rect& rect) { context.draw(image, rect); };
}

}  // namespace

std::optional<ImgHelper::PageDrawing> ImgHelper::scaledDrawing(graphics::Size size, const PictureDrawing& picture,
                                                              double sx, double sy) {
  const graphics::Size target{size.width * sx, size.height * sy};
  if (!drawableSize(target, graphics::mainScreenScale())) return std::nullopt;
  return PageDrawing{graphics::ImageRenderer(target), [picture, size, sx, sy](graphics::RendererContext& context) {
                       context.scale(sx, sy);
                       picture(context, {{0, 0}, size});
                     }};
}

graphics::Image ImgHelper::scaleImageBy(const graphics::Image& image, double sx, double sy) {
  const auto drawing = image.empty() ? std::nullopt : scaledDrawing(image.size(), imageDrawing(image), sx, sy);
  return drawing ? drawing->renderer.image(drawing->draw) : graphics::Image{};
}

std::optional<ImgHelper::PageFit> ImgHelper::pageFit(graphics::Size size) {
  const double requiredHeight = Handle.getRequiredHeight();
  const double requiredWidth = Handle.getRequiredWidth();
  const double screenScale = graphics::mainScreenScale();
  std::optional<PageFit> fit;
  switch (currentImageResizeMode_.load()) {
    case rawValue(ResizeMode::stretch):
      fit = PageFit{requiredWidth / size.width, requiredHeight / size.height, screenScale, std::nullopt};
      break;
    case rawValue(ResizeMode::aspectFit): {
      const double factor = std::min(requiredHeight / size.height, requiredWidth / size.width);
      fit = PageFit{factor, factor, screenScale, std::nullopt};
      break;
    }
    case rawValue(ResizeMode::aspectFitPadded): {
      const double factor = std::min(requiredHeight / size.height, requiredWidth / size.width);
      fit = PageFit{factor, factor, 1, graphics::Size{requiredWidth, requiredHeight}};
      break;
    }
    default:
      return std::nullopt;
  }
  // A page goes into a PDF only with sides of 3 points at least: a side that the fit makes shorter
  // (a long strip of a photo, a page layout of a few pixels) gets that many pixels at the page's
  // resolution, so that the pages that go into a TIFF go into a PDF too. A side the fit does not
  // make at all (a page layout of no size) stays as it is, and no page is made.
  const double fewest = static_cast<double>(native::fewestPagePixels(Handle.getDPI()));
  const auto atLeastFewest = [fewest](double pixels) { return pixels > 0 && pixels < fewest ? fewest : pixels; };
  if (fit->canvas) {
    fit->canvas = graphics::Size{atLeastFewest(fit->canvas->width), atLeastFewest(fit->canvas->height)};
  } else {
    const double perPoint = fit->pixelsPerPoint;
    fit->sx = atLeastFewest(size.width * fit->sx * perPoint) / (size.width * perPoint);
    fit->sy = atLeastFewest(size.height * fit->sy * perPoint) / (size.height * perPoint);
  }
  return fit;
}

graphics::Size ImgHelper::pagePixelSize(graphics::Size size) {
  const auto fit = pageFit(size);
  if (!fit) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  return {size.width * fit->sx * fit->pixelsPerPoint, size.height * fit->sy * fit->pixelsPerPoint};
}

std::optional<ImgHelper::PageDrawing> ImgHelper::pageDrawing(const graphics::Image& image) {
  const auto page = pageDrawing(image.size(), imageDrawing(image));
  return image.empty() ? std::nullopt : page;
}

std::optional<ImgHelper::PageDrawing> ImgHelper::pageDrawing(graphics::Size size, const PictureDrawing& picture) {
  const auto fit = pageFit(size);
  if (!fit) throw ImgException(ImgException::BITMAP_RESIZE_ERROR, "Error resize bitmap " + Tag());
  // A page larger than any that can be drawn or go into a PDF (a screen scale above 1 multiplies
  // the required size) is refused before anything is drawn.
  const int width = fit->canvas ? graphics::pixelsForPoints(fit->canvas->width, 1)
                                : graphics::pixelsForPoints(size.width * fit->sx, fit->pixelsPerPoint);
  const int height = fit->canvas ? graphics::pixelsForPoints(fit->canvas->height, 1)
                                 : graphics::pixelsForPoints(size.height * fit->sy, fit->pixelsPerPoint);
  const std::int64_t most = native::mostPagePixels(Handle.getDPI());
  if (width > most || height > most) return std::nullopt;
  if (!fit->canvas) {
    // A page has no transparency: what shows through a transparent picture, or past the edge of
    // one whose size ends within a pixel, is the paper, as on the padded page, and not the black
    // that an untouched pixel is encoded as.
    return scaledDrawing(size, [picture](graphics::RendererContext& context, const graphics::Rect& rect) {
      context.fill(context.visibleRect(0), graphics::Color::white());
      picture(context, rect);
    }, fit->sx, fit->sy);
  }
  const graphics::Size scaled{size.width * fit->sx, size.height * fit->sy};
  const graphics::Size canvas = *fit->canvas;
  if (!drawableSize(canvas, 1) || !drawableSize(scaled, 1)) return std::nullopt;
  // One redraw straight onto the white page; scaling first and then centring gives the same page.
  return PageDrawing{graphics::ImageRenderer(canvas, {.scale = 1}),
                     [picture, canvas, scaled](graphics::RendererContext& context) {
                       context.fill({{0, 0}, canvas}, graphics::Color::white());
                       picture(context, {{(canvas.width - scaled.width) * 0.5, (canvas.height - scaled.height) * 0.5},
                                         scaled});
                     }};
}

graphics::Image ImgHelper::resizeToRequiredSize(const graphics::Image& image) {
  const auto page = pageDrawing(image);
  return page ? page->renderer.image(page->draw) : graphics::Image{};
}

std::optional<graphics::Image> ImgHelper::loadPagePhoto(const std::filesystem::path& path) {
  if (foundation::holdsNulByte(path.native())) return std::nullopt;
  // fixOrientation would redraw a shrunk photo at its whole size in points; turning its pixels
  // while decoding keeps the resolution it was decoded at, losslessly, with no second copy.
  return graphics::loadImageFile(path, 1.0, [this](graphics::Size size) { return pagePixelSize(size); },
                                 graphics::PixelLayout::upright);
}

std::optional<graphics::Image> ImgHelper::applyDpiScale(const graphics::Image& image, double dpi) {
  if (image.empty()) return std::nullopt;
  return image.withScale(dpi / 72.0);
}

bool ImgHelper::writeJPEG(const std::vector<std::uint8_t>& data, std::string_view path) {
  const std::filesystem::path file(path);
  const std::string failure = "Error Saving JPEG file in " + Tag();
  if (data.empty()) {
    // Nothing was encoded, so whatever file may already be at the path is not this page.
    reportError("Error saving Image to file", Echo::lastLogInfo);
    throw ImgException(ImgException::CREATE_FILE_ERROR, failure);
  }
  if (const auto error = foundation::writeFileReplacing(file, data)) {
    foundation::consoleLine(*error);
    reportError(failure, Echo::lastLogInfo);
    throw ImgException(ImgException::CREATE_FILE_ERROR, failure);
  }
  // The page is our encoder's work, so a document built from it need not decode it again to know
  // that it decodes; the record holds only while the file stays exactly as written.
  native::recordPageWrittenByOurEncoder(file.c_str(), data);
  Config::CaptureSupport::setLastLogInfo("ImageSavedToFile");
  foundation::consoleLine("ImageSavedToFile");
  std::error_code ignored;
  if (std::filesystem::exists(file, ignored)) {
    foundation::consoleLine("ImageFile created");
    return true;
  }
  reportError("Error creating image file " + Tag(), Echo::lastLogInfo);
  throw ImgException(ImgException::CREATE_FILE_ERROR, failure);
}

bool ImgHelper::saveImage(const graphics::Image& image, CompressFormat format, std::int64_t quality,
                          std::string_view path) {
  const auto atResolution = applyDpiScale(image, static_cast<double>(Handle.getDPI()));
  switch (format) {
    case CompressFormat::jpeg:
      return writeJPEG(atResolution ? graphics::encodeJPEG(*atResolution, static_cast<double>(quality) / 100.0)
                                    : std::vector<std::uint8_t>{},
                       path);
    case CompressFormat::png: {
      const std::string failure = "Error Saving PNG file in " + Tag();
      const auto data = atResolution ? graphics::encodePNG(*atResolution) : std::vector<std::uint8_t>{};
      if (data.empty() || foundation::writeFileReplacing(std::filesystem::path(path), data)) {
        setLastError(failure);
        throw ImgException(ImgException::CREATE_FILE_ERROR, failure);
      }
      return true;
    }
  }
  return true;
}

std::vector<std::uint8_t> ImgHelper::encodePage(const std::optional<PageDrawing>& page, std::int64_t quality,
                                                 graphics::Orientation across) {
  if (!page) return {};
  // The scale applyDpiScale gives the page, so that the file records the same resolution.
  const double scale = static_cast<double>(Handle.getDPI()) / 72.0;
  const double level = static_cast<double>(quality) / 100.0;
  if (across == graphics::Orientation::up) return graphics::encodeJPEG(page->renderer, page->draw, scale, level);
  // The encoder takes the page's rows top to bottom, which a turned photo's rows only give all
  // together: the page is held whole instead, drawn as the photo's rows arrive.
  const graphics::Image upright = page->renderer.imageAcross(across, page->draw);
  return upright.empty() ? std::vector<std::uint8_t>{} : graphics::encodeJPEG(upright.withScale(scale), level);
}

bool ImgHelper::CompressToJPEG(const graphics::Image& image, std::string_view outputURI) {
  const std::int32_t quality = GetJPEGQuality();
  std::optional<PageDrawing> page;
  try {
    page = pageDrawing(fixOrientation(image));
  } catch (const std::exception&) {
    reportError("Error resize bitmap " + Tag(), Echo::lastLogInfo);
    return false;
  }
  try {
    // The page is drawn into the encoder a band at a time: beside the photo, only one band of the
    // page and the encoded file are ever in memory.
    writeJPEG(encodePage(page, quality), outputURI);
  } catch (const std::exception&) {
    reportError("Error saving bitmap " + Tag(), Echo::lastLogInfo);
    return false;
  }
  return true;
}

ImgHelper::PagePhotoResult ImgHelper::compressPagePhoto(const std::filesystem::path& photo,
                                                        std::string_view outputURI) {
  const auto wholePhoto = [&] {
    const auto image = loadPagePhoto(photo);
    if (!image) return PagePhotoResult::unreadable;
    return CompressToJPEG(*image, outputURI) ? PagePhotoResult::written : PagePhotoResult::notCompressed;
  };
  if (foundation::holdsNulByte(photo.native())) return PagePhotoResult::unreadable;
  const auto rows = graphics::JpegRowReader::open(photo, 1.0, [this](graphics::Size size) {
    return pagePixelSize(size);
  });
  if (!rows) return wholePhoto();
  graphics::StreamedPicture picture(rows->width(), rows->height(), rows->scale(), rows->orientation(),
                                    [&rows](graphics::Bitmap& into, int first, int count) {
                                      return rows->read(into, first, count);
                                    });
  const std::int32_t quality = GetJPEGQuality();
  std::optional<PageDrawing> page;
  try {
    page = pageDrawing(picture.size(), [&picture](graphics::RendererContext& context, const graphics::Rect& rect) {
      picture.draw(context, rect);
    });
  } catch (const std::exception&) {
    // A resize mode outside the three: the whole road reports it, after finding out whether the
    // photo can be read at all.
    return wholePhoto();
  }
  const std::vector<std::uint8_t> data = encodePage(page, quality, rows->orientation());
  // A damaged photo is only found out as its rows arrive: it makes no page, as it would make no
  // image.
  if (picture.failed() || !rows->finish()) return PagePhotoResult::unreadable;
  try {
    writeJPEG(data, outputURI);
  } catch (const std::exception&) {
    reportError("Error saving bitmap " + Tag(), Echo::lastLogInfo);
    return PagePhotoResult::notCompressed;
  }
  return PagePhotoResult::written;
}

}  // namespace dobrelant::services
