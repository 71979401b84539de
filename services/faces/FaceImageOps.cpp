#include "services/faces/FaceImageOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/graphics/ImageRenderer.h"
#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::faces {

using graphics::Image;
using graphics::ImageRenderer;
using graphics::Orientation;
using graphics::Rect;
using graphics::RendererContext;
using graphics::Size;

graphics::Size uprightPixelSize(const Image& image) {
  const Size stored{static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight())};
  return image.swapsAxes() ? Size{stored.height, stored.width} : stored;
}

Image normalizeOrientation(const Image& image) {
  if (image.orientation() == Orientation::up || image.empty()) return image;
  const Size points = image.size();
  const ImageRenderer renderer(points, {.scale = image.scale()});
  // Where the drawing maps pixel to pixel it moves every pixel whole, as uprightImage does without
  // a canvas and a transformed draw.
  const Size pixels = uprightPixelSize(image);
  if (renderer.pixelWidth() == pixels.width && renderer.pixelHeight() == pixels.height &&
      graphics::isAllowedPixelSize(renderer.pixelWidth(), renderer.pixelHeight())) {
    return graphics::uprightImage(image);
  }
  Image upright = renderer.image([&](RendererContext& context) { context.draw(image, Rect{{0, 0}, points}); });
  return upright.empty() ? image : upright;
}

Image rotateImageByDegrees(const Image& image, double degrees) {
  if (image.empty()) return image;
  const double radians = degrees * std::numbers::pi / 180.0;
  const Size size = uprightPixelSize(image);
  const double width = std::floor(std::abs(size.width * std::cos(radians)) + std::abs(size.height * std::sin(radians)));
  const double height = std::floor(std::abs(size.width * std::sin(radians)) + std::abs(size.height * std::cos(radians)));
  const double scale = image.scale();
  Image turned = ImageRenderer(Size{width / scale, height / scale}, {.scale = scale})
                     .image([&](RendererContext& context) {
                       context.translate(width / scale / 2, height / scale / 2);
                       context.rotate(radians);
                       const Size points = image.size();
                       context.draw(image, Rect{{-points.width / 2, -points.height / 2}, points});
                     });
  return turned.empty() ? image : turned;
}

Rect mapFaceRect(const Rect& r, const Image& input) {
  const Size upright = uprightPixelSize(input);
  const double W = upright.width, H = upright.height;
  const double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
  switch (input.orientation()) {
    case Orientation::up: return {{x, y}, {w, h}};
    case Orientation::down: return {{W - x - w, H - y - h}, {w, h}};
    case Orientation::left: return {{H - y - h, x}, {h, w}};
    case Orientation::right: return {{y, W - x - w}, {h, w}};
    case Orientation::upMirrored: return {{W - x - w, y}, {w, h}};
    case Orientation::downMirrored: return {{x, H - y - h}, {w, h}};
    case Orientation::leftMirrored: return {{y, x}, {h, w}};
    case Orientation::rightMirrored: return {{H - y - h, W - x - w}, {h, w}};
  }
  return r;
}

std::optional<Image> cropImageRect(const Image& image, std::int64_t x, std::int64_t y, std::int64_t width,
                                   std::int64_t height) {
  if (image.empty()) return std::nullopt;
  const std::int64_t left = std::clamp<std::int64_t>(x, 0, image.pixelWidth());
  const std::int64_t top = std::clamp<std::int64_t>(y, 0, image.pixelHeight());
  // Sums in 64 bits of values a host may choose: clamp before adding would change the meaning.
  const std::int64_t right = std::clamp<std::int64_t>(x + std::max<std::int64_t>(width, 0), 0, image.pixelWidth());
  const std::int64_t bottom = std::clamp<std::int64_t>(y + std::max<std::int64_t>(height, 0), 0, image.pixelHeight());
  if (right <= left || bottom <= top) return std::nullopt;
  const auto& source = *image.bitmap();
  auto crop = std::make_shared<graphics::Bitmap>(static_cast<int>(right - left), static_cast<int>(bottom - top));
  for (int row = 0; row < crop->height; ++row) {
    std::memcpy(crop->row(row), source.row(static_cast<int>(top) + row) + left * 4,
                static_cast<std::size_t>(crop->width) * 4);
  }
  return Image(std::move(crop), image.scale(), image.orientation());
}

std::optional<Image> resizeImageExact(const Image& image, int width, int height) {
  if (image.empty() || width <= 0 || height <= 0) return std::nullopt;
  Image resized = ImageRenderer(Size{static_cast<double>(width), static_cast<double>(height)}, {.scale = 1})
                      .image([&](RendererContext& context) {
                        context.draw(image, Rect{{0, 0}, {static_cast<double>(width), static_cast<double>(height)}});
                      });
  if (resized.pixelWidth() != width || resized.pixelHeight() != height) return std::nullopt;
  return resized;
}

std::optional<std::vector<std::uint8_t>> uprightRGB(const Image& image) {
  const Image upright = normalizeOrientation(image);
  if (upright.empty() || upright.orientation() != Orientation::up) return std::nullopt;
  const auto& bitmap = *upright.bitmap();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.width) * bitmap.height * 3);
  auto out = rgb.begin();
  for (int y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* pixel = bitmap.row(y);
    // Premultiplied colour over a black background is the stored colour itself.
    for (int x = 0; x < bitmap.width; ++x, pixel += 4) {
      *out++ = pixel[2];
      *out++ = pixel[1];
      *out++ = pixel[0];
    }
  }
  return rgb;
}

std::optional<std::vector<float>> embeddingPixels(const Image& image) {
  const auto rgb = uprightRGB(image);
  if (!rgb) return std::nullopt;
  std::vector<float> values(rgb->size());
  std::transform(rgb->begin(), rgb->end(), values.begin(), [](std::uint8_t v) { return v / 127.5f - 1.0f; });
  return values;
}

std::optional<std::vector<std::byte>> genderPixels(const Image& image) {
  const auto rgb = uprightRGB(image);
  if (!rgb) return std::nullopt;
  std::vector<std::byte> bytes(rgb->size() * sizeof(float));
  for (std::size_t i = 0; i < rgb->size(); ++i) {
    const float value = (*rgb)[i] / 255.0f;
    std::memcpy(bytes.data() + i * sizeof(float), &value, sizeof(float));
  }
  return bytes;
}

}  // namespace dobrelant::faces
