#include "platform/ui/ImageContext.h"

#include <cmath>

#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/graphics/MagnifiedCanvas.h"
#include "platform/ui/CairoDrawContext.h"

namespace dobrelant::ui {
namespace {

double pixelsPerPoint(double scale) {
  return scale > 0 && std::isfinite(scale) ? scale : graphics::mainScreenScale();
}

graphics::Image finish(graphics::CairoCanvas canvas, double scale, const std::function<void(DrawContext&)>& draw) {
  cairo_scale(canvas.context.get(), scale, scale);
  CairoDrawContext context(canvas.context.get());
  draw(context);
  return std::move(canvas).release(scale);
}

}  // namespace

graphics::Image drawImage(graphics::Size size, double scale, const std::function<void(DrawContext&)>& draw) {
  scale = pixelsPerPoint(scale);
  auto canvas = graphics::makeCanvas(graphics::pixelsForPoints(size.width, scale),
                                     graphics::pixelsForPoints(size.height, scale));
  if (!canvas.context) return {};
  return finish(std::move(canvas), scale, draw);
}

graphics::Image drawOverBackdrop(const graphics::Image& backdrop, double scale,
                                 const std::function<void(DrawContext&)>& draw) {
  scale = pixelsPerPoint(scale);
  const graphics::Size size = backdrop.size();
  auto canvas = graphics::magnifiedCanvas(backdrop, graphics::pixelsForPoints(size.width, scale),
                                          graphics::pixelsForPoints(size.height, scale));
  if (!canvas.context) {
    return drawImage(size, scale, [&](DrawContext& context) {
      context.drawImage(backdrop, {{0, 0}, size});
      draw(context);
    });
  }
  return finish(std::move(canvas), scale, draw);
}

}  // namespace dobrelant::ui
