#include "services/corner/CornerInput.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageRenderer.h"

namespace dobrelant::services {
namespace {

constexpr graphics::Rect inputRect{{0, 0}, {cornerInputSide, cornerInputSide}};

// The image drawn upright into the square, without keeping its aspect ratio.
graphics::Image redraw(const graphics::Image& image) {
  graphics::ImageRenderer renderer(inputRect.size, {.scale = 1, .opaque = false});
  return renderer.image([&](graphics::RendererContext& context) { context.draw(image, inputRect); });
}

}  // namespace

std::optional<std::vector<float>> cornerInputTensor(const graphics::Image& image) {
  if (image.empty()) return std::nullopt;
  const graphics::Image square = redraw(image);
  if (square.empty()) return std::nullopt;

  // Drawn once more into a plain bitmap of exactly the input size, whatever scale the redrawn
  // image came at.
  auto context = graphics::BitmapContext::make(cornerInputSide, cornerInputSide);
  if (!context) return std::nullopt;
  context->drawBitmap(*square.bitmap(), inputRect);
  const graphics::Image pixels = context->makeImage();
  if (pixels.empty()) return std::nullopt;
  const graphics::Bitmap& bitmap = *pixels.bitmap();

  constexpr std::size_t plane = static_cast<std::size_t>(cornerInputSide) * cornerInputSide;
  std::vector<float> tensor(3 * plane);
  for (int y = 0; y < cornerInputSide; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    for (int x = 0; x < cornerInputSide; ++x) {
      const std::size_t k = static_cast<std::size_t>(y) * cornerInputSide + x;
      const std::uint8_t* pixel = row + 4 * x;  // blue, green, red, alpha
      tensor[k] = static_cast<float>(pixel[2]) / 255.0f;
      tensor[plane + k] = static_cast<float>(pixel[1]) / 255.0f;
      tensor[2 * plane + k] = static_cast<float>(pixel[0]) / 255.0f;
    }
  }
  return tensor;
}

}  // namespace dobrelant::services
