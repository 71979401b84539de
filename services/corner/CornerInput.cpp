#include "services/corner/CornerInput.h"

#include <algorithm>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageRenderer.h"

namespace dobrelant::services {
namespace {

constexpr graphics::Rect inputRect{{0, 0}, {cornerInputSide, cornerInputSide}};

// Photos with a side over twice this are averaged down before the filtered redraw.
constexpr int kReducedSide = 2 * cornerInputSide;

// The largest whole factor that divides both sides and leaves at least kReducedSide on each; 1
// when there is none. Averaging by a whole factor is OpenCV's fast path.
int wholeReduction(int width, int height) {
  for (int factor = std::min(width, height) / kReducedSide; factor >= 2; --factor)
    if (width % factor == 0 && height % factor == 0) return factor;
  return 1;
}

// A photo many times the input's size, averaged down to kReducedSide on each stored axis first:
// by a whole factor (fast), then by what is left. The redraw's filter reads every source pixel of
// a 12-megapixel photo, which takes tens of milliseconds; the averages take a few, and the picture
// is the same to within a few grey levels at the page's edges.
graphics::Image reduced(const graphics::Image& image) {
  const graphics::Bitmap& source = *image.bitmap();
  if (source.width <= 2 * kReducedSide && source.height <= 2 * kReducedSide) return image;
  cv::Mat from(source.height, source.width, CV_8UC4, const_cast<std::uint8_t*>(source.pixels.data()),
               static_cast<std::size_t>(source.stride));
  const int factor = wholeReduction(source.width, source.height);
  cv::Mat wholeStep;
  if (factor > 1) {
    cv::resize(from, wholeStep, cv::Size(source.width / factor, source.height / factor), 0, 0, cv::INTER_AREA);
    from = wholeStep;
  }
  auto small = std::make_shared<graphics::Bitmap>(std::min(from.cols, kReducedSide), std::min(from.rows, kReducedSide));
  cv::Mat to(small->height, small->width, CV_8UC4, small->pixels.data(), static_cast<std::size_t>(small->stride));
  cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
  return graphics::Image(std::move(small), 1.0, image.orientation());
}

// The image drawn upright into the square, without keeping its aspect ratio.
graphics::Image redraw(const graphics::Image& image) {
  const graphics::Image source = reduced(image);
  graphics::ImageRenderer renderer(inputRect.size, {.scale = 1, .opaque = false});
  return renderer.image([&](graphics::RendererContext& context) { context.draw(source, inputRect); });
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
