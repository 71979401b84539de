#include "platform/graphics/ImageRenderer.h"

#include <atomic>
#include <cmath>

#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/Orientation.h"

namespace dobrelant::graphics {
namespace {

std::atomic<double> screenScale{1.0};

class CairoRendererContext final : public RendererContext {
 public:
  explicit CairoRendererContext(cairo_t* context) : context_(context) {}

  void translate(double x, double y) override { cairo_translate(context_, x, y); }
  void rotate(double radians) override { cairo_rotate(context_, radians); }
  void scale(double sx, double sy) override { cairo_scale(context_, sx, sy); }

  void draw(const Image& image, const Rect& rect) override {
    if (image.empty()) return;
    const Bitmap& bitmap = *image.bitmap();
    const double uprightWidth = image.swapsAxes() ? bitmap.height : bitmap.width;
    const double uprightHeight = image.swapsAxes() ? bitmap.width : bitmap.height;
    const AffineTransform uprightToRect{rect.width() / uprightWidth, 0, 0, rect.height() / uprightHeight,
                                        rect.minX(), rect.minY()};
    paintBitmap(context_, bitmap, rect,
                storedToUpright(image.orientation(), bitmap.width, bitmap.height).concatenated(uprightToRect));
  }

  void fill(const Rect& rect, const Color& color) override { fillRect(context_, rect, color); }

 private:
  cairo_t* context_;
};

}  // namespace

double mainScreenScale() { return screenScale.load(std::memory_order_relaxed); }

int pixelsForPoints(double points, double scale) {
  const double pixels = points * scale;
  if (!std::isfinite(pixels) || pixels <= 0 || pixels > 1e9) return 0;
  return static_cast<int>(std::ceil(pixels - 1e-6));
}

void setMainScreenScale(double scale) {
  if (std::isfinite(scale) && scale > 0) screenScale.store(scale, std::memory_order_relaxed);
}

ImageRenderer::ImageRenderer(Size size, Format format) : size_(size), format_(format) {}

Image ImageRenderer::image(const std::function<void(RendererContext&)>& draw) const {
  const double scale = format_.scale > 0 && std::isfinite(format_.scale) ? format_.scale : mainScreenScale();
  CairoCanvas canvas = makeCanvas(pixelsForPoints(size_.width, scale), pixelsForPoints(size_.height, scale));
  if (!canvas.context) return {};
  cairo_t* context = canvas.context.get();
  if (format_.opaque) {
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
  }
  cairo_scale(context, scale, scale);
  CairoRendererContext rendererContext(context);
  draw(rendererContext);
  return std::move(canvas).release(scale);
}

}  // namespace dobrelant::graphics
