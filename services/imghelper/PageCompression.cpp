#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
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

graphics::Image ImgHelper::scaleImageBy(const graphics::Image& image, double sx, double sy) {
  const graphics::Size size = image.size();
  const graphics::Size target{size.width * sx, size.height * sy};
  if (image.empty() || !drawableSize(target, graphics::mainScreenScale())) return {};
  return graphics::ImageRenderer(target).image([&](graphics::RendererContext& context) {
    context.scale(sx, sy);
    context.draw(image, {{0, 0}, size});
  });
}

graphics::Image ImgHelper::resizeToRequiredSize(const graphics::Image& image) {
  const double requiredHeight = Handle.getRequiredHeight();
  const double requiredWidth = Handle.getRequiredWidth();
  const graphics::Size size = image.size();
  switch (currentImageResizeMode_.load()) {
    case rawValue(ResizeMode::stretch):
      return scaleImageBy(image, requiredWidth / size.width, requiredHeight / size.height);
    case rawValue(ResizeMode::aspectFit): {
      const double factor = std::min(requiredHeight / size.height, requiredWidth / size.width);
      return scaleImageBy(image, factor, factor);
    }
    case rawValue(ResizeMode::aspectFitPadded): {
      const double factor = std::min(requiredHeight / size.height, requiredWidth / size.width);
      const graphics::Size scaled{size.width * factor, size.height * factor};
      const graphics::Size canvas{requiredWidth, requiredHeight};
      if (image.empty() || !drawableSize(canvas, 1) || !drawableSize(scaled, 1)) return {};
      // One redraw straight onto the white page; scaling first and then centring gives the same page.
      return graphics::ImageRenderer(canvas, {.scale = 1}).image([&](graphics::RendererContext& context) {
        context.fill({{0, 0}, canvas}, graphics::Color::white());
        context.draw(image, {{(canvas.width - scaled.width) * 0.5, (canvas.height - scaled.height) * 0.5}, scaled});
      });
    }
    default:
      throw ImgException(ImgException::BITMAP_RESIZE_ERROR, "Error resize bitmap " + Tag());
  }
}

std::optional<graphics::Image> ImgHelper::applyDpiScale(const graphics::Image& image, double dpi) {
  if (image.empty()) return std::nullopt;
  return image.withScale(dpi / 72.0);
}

bool ImgHelper::saveImage(const graphics::Image& image, CompressFormat format, std::int64_t quality,
                          std::string_view path) {
  const std::filesystem::path file(path);
  const auto atResolution = applyDpiScale(image, static_cast<double>(Handle.getDPI()));
  switch (format) {
    case CompressFormat::jpeg: {
      const std::string failure = "Error Saving JPEG file in " + Tag();
      const auto data = atResolution ? graphics::encodeJPEG(*atResolution, static_cast<double>(quality) / 100.0)
                                     : std::vector<std::uint8_t>{};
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
    case CompressFormat::png: {
      const std::string failure = "Error Saving PNG file in " + Tag();
      const auto data = atResolution ? graphics::encodePNG(*atResolution) : std::vector<std::uint8_t>{};
      if (data.empty() || foundation::writeFileReplacing(file, data)) {
        setLastError(failure);
        throw ImgException(ImgException::CREATE_FILE_ERROR, failure);
      }
      return true;
    }
  }
  return true;
}

bool ImgHelper::CompressToJPEG(const graphics::Image& image, std::string_view outputURI) {
  const std::int32_t quality = GetJPEGQuality();
  graphics::Image resized;
  try {
    // The upright copy is dropped as soon as the page-size image exists, to keep the peak low.
    resized = resizeToRequiredSize(fixOrientation(image));
  } catch (const std::exception&) {
    reportError("Error resize bitmap " + Tag(), Echo::lastLogInfo);
    return false;
  }
  try {
    saveImage(resized, CompressFormat::jpeg, quality, outputURI);
  } catch (const std::exception&) {
    reportError("Error saving bitmap " + Tag(), Echo::lastLogInfo);
    return false;
  }
  return true;
}

}  // namespace dobrelant::services
