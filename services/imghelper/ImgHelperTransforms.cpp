#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "native/imageops/IImageOpsAI.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageFilters.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/ImageView.h"
#include "services/core/Config.h"
#include "services/imghelper/DirectTurn.h"
#include "services/imghelper/ImgHelper.h"
#include "services/imghelper/ImgHelperMessageGroups.h"

namespace dobrelant::services {
namespace {

struct Turn {
  std::int64_t degrees;
  bool mirror;
};

// By ImageOrientation raw value: the turn that shows a picture so tagged upright.
constexpr std::array<Turn, 8> kTurns = {{{0, false}, {180, false}, {-90, false}, {90, false},
                                         {0, true}, {180, true}, {-90, true}, {90, true}}};

// Single precision throughout, with pi one unit in the last place below float's nearest value.
float radiansOf(std::int64_t degrees) {
  return static_cast<float>(degrees) * 3.1415925f / 180.0f;
}

std::optional<graphics::Image> upright(std::optional<graphics::Bitmap> pixels) {
  if (!pixels) return std::nullopt;
  return graphics::Image(std::make_shared<const graphics::Bitmap>(std::move(*pixels)));
}

}  // namespace

graphics::Image ImgHelper::rotateByRadians(const graphics::Image& image, float radians) {
  const graphics::Size size = image.size();
  const graphics::Rect turned =
      graphics::AffineTransform::identity().rotated(radians).apply(graphics::Rect{{0, 0}, size});
  const graphics::Size canvas{std::floor(turned.width()), std::floor(turned.height())};
  const graphics::ImageRenderer renderer(canvas, {.scale = image.scale(), .opaque = false});
  graphics::Image rotated = renderer.image([&](graphics::RendererContext& context) {
    context.translate(canvas.width * 0.5, canvas.height * 0.5);
    context.rotate(radians);
    context.draw(image, {{-size.width * 0.5, -size.height * 0.5}, size});
  });
  if (rotated.empty()) {
    setLastError("Exception while rotating image " + Tag());
    throw ImgException(ImgException::IMAGE_ROTATION_ERROR, "Exception while rotting image " + Tag());
  }
  return rotated;
}

graphics::Image ImgHelper::rotateImage(const graphics::Image& image, std::int64_t degrees, bool mirror) {
  if (auto turned = turnWithoutRedraw(image, degrees, mirror)) return std::move(*turned);
  const std::string failure = "Error while Rotating the Image" + Tag();
  graphics::Image rotated = image;
  if (degrees != 0) {
    try {
      rotated = rotateByRadians(image, radiansOf(degrees));
    } catch (const ImgException&) {
      reportError(failure, Echo::lastLogInfo);
      throw ImgException(ImgException::IMAGE_ROTATION_ERROR, failure);
    }
  }
  if (mirror) rotated = rotated.withOrientation(graphics::withHorizontallyFlipped(rotated.orientation()));
  // A round trip through PNG gives upright pixels at scale 1 whatever the tag was.
  const auto decoded = graphics::decodeImage(graphics::encodePNG(rotated));
  if (!decoded) {
    reportError(failure, Echo::lastLogInfo);
    throw ImgException(ImgException::IMAGE_ROTATION_ERROR, failure);
  }
  return *decoded;
}

graphics::Image ImgHelper::RotateBitmap(const graphics::Image& image, ImageOrientation orientation) {
  const std::string failure = "Error rotating bitmap " + Tag();
  const auto raw = rawValue(orientation);
  if (raw < 0 || raw >= static_cast<std::int64_t>(kTurns.size())) {
    setLastError(failure);
    throw ImgException(ImgException::ROTATE_BITMAP_ERROR, failure);
  }
  try {
    return rotateImage(image, kTurns[raw].degrees, kTurns[raw].mirror);
  } catch (const ImgException&) {
    setLastError(failure);
    throw ImgException(ImgException::ROTATE_BITMAP_ERROR, failure);
  }
}

graphics::Image ImgHelper::cropImage(const graphics::Image& image, std::int64_t left, std::int64_t top,
                                     std::int64_t right, std::int64_t bottom) {
  if (image.empty()) return image;
  // In doubles, so that no rectangle however large or inverted overflows.
  const graphics::Rect rect{{static_cast<double>(left), static_cast<double>(top)},
                            {static_cast<double>(right) - static_cast<double>(left),
                             static_cast<double>(bottom) - static_cast<double>(top)}};
  return upright(graphics::cropBitmap(*image.bitmap(), rect)).value_or(image);
}

std::optional<graphics::Image> ImgHelper::cropToAspectRatio(const graphics::Image& image, double ratio) {
  // A ratio that is not a positive number describes no rectangle.
  if (image.empty() || !std::isfinite(ratio) || ratio <= 0) return std::nullopt;
  const graphics::Size size = image.size();
  const graphics::Rect rect = ratio >= size.width / size.height
                                  ? graphics::Rect{{0, (size.height - size.width / ratio) * 0.5},
                                                   {size.width, size.width / ratio}}
                                  : graphics::Rect{{(size.width - size.height * ratio) * 0.5, 0},
                                                   {size.height * ratio, size.height}};
  return upright(graphics::cropBitmap(*image.bitmap(), rect));
}

std::optional<graphics::Point> ImgHelper::viewPointToImagePoint(const ui::ImageView& view, graphics::Point point) {
  const auto& shown = view.image();
  const graphics::Size viewSize = view.frame().size;
  if (!shown || shown->empty() || !(viewSize.width > 0) || !(viewSize.height > 0)) return std::nullopt;
  const double pixelWidth = shown->pixelWidth();
  const double pixelHeight = shown->pixelHeight();
  const double imageAspect = pixelWidth / pixelHeight;
  const double viewAspect = viewSize.width / viewSize.height;
  graphics::Size fitted;
  graphics::Point offset;
  if (imageAspect >= viewAspect) {
    fitted = {viewSize.width, viewSize.width / imageAspect};
    offset = {0, (viewSize.height - fitted.height) * 0.5};
  } else {
    fitted = {viewSize.height * imageAspect, viewSize.height};
    offset = {(viewSize.width - fitted.width) * 0.5, 0};
  }
  return graphics::Point{(point.x - offset.x) * pixelWidth / fitted.width,
                         (point.y - offset.y) * pixelHeight / fitted.height};
}

std::optional<graphics::Image> ImgHelper::perspectiveCrop(std::span<const graphics::Point> quad,
                                                          const ui::ImageView& view,
                                                          std::span<const graphics::Point> bounds) {
  const native::IImageOpsAI operations;
  if (quad.size() < 4 || bounds.size() < 4 || !view.image()) return std::nullopt;
  std::vector<graphics::Point> corners, boundingPoints;
  for (int i = 0; i < 4; ++i) {
    const auto corner = viewPointToImagePoint(view, quad[i]);
    const auto boundingPoint = viewPointToImagePoint(view, bounds[i]);
    if (!corner || !boundingPoint) return std::nullopt;
    corners.push_back(*corner);
    boundingPoints.push_back(*boundingPoint);
  }
  return operations.CropImage(*view.image(), corners, Config::CaptureSupport::PerspectiveCorrection(),
                              boundingPoints);
}

graphics::Image ImgHelper::CombineBitmaps(const graphics::Image& topImage, const graphics::Image& bottomImage) {
  const graphics::Size top = topImage.size();
  const graphics::Size bottom = bottomImage.size();
  const graphics::Size canvas{std::max(top.width, bottom.width), top.height + bottom.height};
  // The image passed as the bottom one is drawn at the top of the canvas.
  return graphics::ImageRenderer(canvas, {.scale = 1, .opaque = false}).image([&](graphics::RendererContext& context) {
    context.draw(bottomImage, {{0, 0}, bottom});
    context.draw(topImage, {{0, bottom.height}, top});
  });
}

std::optional<graphics::Image> ImgHelper::ConvertToGrayScale(const graphics::Image& image) {
  if (image.empty()) return std::nullopt;
  graphics::Image grey = graphics::colorControls(image, 0);
  if (grey.empty()) return std::nullopt;
  return grey;
}

}  // namespace dobrelant::services

namespace dobrelant::services::messages {

void addTransformMessages(runtime::MessageTable& t) {
  using Integer = std::int64_t;
  using graphics::Image;
  t.add<std::optional<Image>(ImgHelper&, const Image&, Integer, runtime::ErrorOut)>(
      "RotateBitmap:::", [](ImgHelper& h, const Image& image, Integer orientation, runtime::ErrorOut error) {
        return resultOrError(error, [&] { return h.RotateBitmap(image, static_cast<ImageOrientation>(orientation)); });
      });
  t.add<Image(ImgHelper&, const Image&, Integer, Integer, Integer, Integer)>(
      "cropImage:left:top:right:bottom:",
      [](ImgHelper& h, const Image& image, Integer left, Integer top, Integer right, Integer bottom) {
        return h.cropImage(image, left, top, right, bottom);
      });
  t.add<Image(ImgHelper&, const Image&, const Image&)>(
      "CombineBitmaps::", [](ImgHelper& h, const Image& top, const Image& bottom) { return h.CombineBitmaps(top, bottom); });
  t.add<std::optional<Image>(ImgHelper&, const std::optional<Image>&)>(
      "ConvertToGrayScale:", [](ImgHelper& h, const std::optional<Image>& image) -> std::optional<Image> {
        return image ? h.ConvertToGrayScale(*image) : std::nullopt;
      });
}

}  // namespace dobrelant::services::messages
