#include "platform/graphics/MagnifiedCanvas.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/graphics/Magnification.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

// Below this many canvas pixels a second thread costs more than it saves.
constexpr std::int64_t kPixelsPerThread = 1'000'000;
constexpr std::int64_t kMostThreads = 4;
// Each round of centring rounds again; a few settle it (or come within the last unit).
constexpr int kCentringRounds = 5;

struct PixmanRelease {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanRelease>;

pixman_fixed_t toFixed(double value) { return static_cast<pixman_fixed_t>(std::lround(value * 65536.0)); }

// Canvas pixels to image pixels for a magnification by `factor`. The scale 1 / factor has no exact
// 16.16 form, so the rounded step drifts further from the true position the further a pixel lies
// from where the translation was fixed; Cairo fixes it to agree with the exact mapping at the centre
// of what it draws, which for a drawing that fills the canvas is the canvas centre. Doing the same
// gives Cairo's sample positions, and so its pixels.
pixman_transform_t canvasToImage(int factor, int pixelWidth, int pixelHeight) {
  const double step = 1.0 / factor;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, toFixed(step), toFixed(step));
  const double centreX = pixelWidth / 2.0;
  const double centreY = pixelHeight / 2.0;
  for (int round = 0; round < kCentringRounds; ++round) {
    pixman_vector_t centre{{toFixed(centreX), toFixed(centreY), pixman_fixed_1}};
    if (!pixman_transform_point_3d(&transform, &centre)) break;
    const pixman_fixed_t errorX = toFixed((pixman_fixed_to_double(centre.vector[0]) * factor - centreX) * step);
    const pixman_fixed_t errorY = toFixed((pixman_fixed_to_double(centre.vector[1]) * factor - centreY) * step);
    if (errorX == 0 && errorY == 0) break;
    transform.matrix[0][2] -= errorX;
    transform.matrix[1][2] -= errorY;
  }
  return transform;
}

}  // namespace

int wholeMagnification(const Image& image, int pixelWidth, int pixelHeight) {
  if (image.empty() || image.orientation() != Orientation::up || !isWellFormed(*image.bitmap())) return 0;
  if (!isAllowedPixelSize(pixelWidth, pixelHeight)) return 0;
  const Bitmap& source = *image.bitmap();
  if (pixelWidth % source.width != 0 || pixelHeight % source.height != 0) return 0;
  const int factor = pixelWidth / source.width;
  return factor == pixelHeight / source.height ? factor : 0;
}

CairoCanvas magnifiedCanvas(const Image& image, int pixelWidth, int pixelHeight) {
  // At one canvas pixel per image pixel Cairo makes a plain copy, which is fast enough as it is.
  const int factor = wholeMagnification(image, pixelWidth, pixelHeight);
  if (factor < 2) return {};
  const Bitmap& source = *image.bitmap();

  CairoCanvas canvas;
  canvas.bitmap = std::make_unique<Bitmap>(pixelWidth, pixelHeight);  // every pixel is written below
  Bitmap& target = *canvas.bitmap;
  // Pixman only reads the source, so handing it the const pixels is sound.
  auto* sourcePixels = reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(source.pixels.data()));
  const PixmanImage from(
      pixman_image_create_bits(PIXMAN_a8r8g8b8, source.width, source.height, sourcePixels, source.stride));
  const PixmanImage to(pixman_image_create_bits(PIXMAN_a8r8g8b8, pixelWidth, pixelHeight,
                                                reinterpret_cast<std::uint32_t*>(target.pixels.data()), target.stride));
  if (!from || !to) return {};
  const pixman_transform_t transform = canvasToImage(factor, pixelWidth, pixelHeight);
  pixman_image_set_transform(from.get(), &transform);
  pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);

  // Every canvas pixel's sample position follows from its own coordinates alone, so the bands join
  // into exactly the picture one pass over the whole canvas gives. The padded image covers every
  // pixel, and drawing it over a cleared canvas leaves exactly its resampled pixels, so they are
  // written in place without clearing the canvas first.
  const auto drawRows = [&](int top, int rows) {
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, top, 0, 0, 0, top, pixelWidth, rows);
  };
  // Pixman settles an image's derived state on its first use, which writes to it: one row drawn
  // before the threads start (and drawn again by the first band) leaves them only reading both.
  drawRows(0, 1);
  const std::int64_t wanted = static_cast<std::int64_t>(pixelWidth) * pixelHeight / kPixelsPerThread;
  const int threads = static_cast<int>(std::max<std::int64_t>(
      1, std::min<std::int64_t>({wanted, kMostThreads, std::thread::hardware_concurrency(), pixelHeight})));
  const int bandRows = (pixelHeight + threads - 1) / threads;
  {
    std::vector<std::jthread> helpers;
    for (int top = bandRows; top < pixelHeight; top += bandRows) {
      const int rows = std::min(bandRows, pixelHeight - top);
      try {
        helpers.emplace_back(drawRows, top, rows);
      } catch (const std::system_error&) {
        drawRows(top, rows);  // no thread to be had: this band waits its turn
      }
    }
    drawRows(0, std::min(bandRows, pixelHeight));
  }

  canvas.surface = CairoSurface(cairo_image_surface_create_for_data(target.pixels.data(), CAIRO_FORMAT_ARGB32,
                                                                    pixelWidth, pixelHeight, target.stride));
  if (cairo_surface_status(canvas.surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  canvas.context = CairoContext(cairo_create(canvas.surface.get()));
  if (cairo_status(canvas.context.get()) != CAIRO_STATUS_SUCCESS) return {};
  return canvas;
}

}  // namespace dobrelant::graphics
