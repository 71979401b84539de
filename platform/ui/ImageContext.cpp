#include "platform/ui/ImageContext.h"

#include <cmath>

#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/CairoDrawContext.h"

namespace dobrelant::ui {

graphics::Image drawImage(graphics::Size size, double scale, const std::function<void(DrawContext&)>& draw) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = graphics::mainScreenScale();
  auto canvas = graphics::makeCanvas(graphics::pixelsForPoints(size.width, scale),
                                     graphics::pixelsForPoints(size.height, scale));
  if (!canvas.context) return {};
  cairo_scale(canvas.context.get(), scale, scale);
  CairoDrawContext context(canvas.context.get());
  draw(context);
  return std::move(canvas).release(scale);
}

}  // namespace dobrelant::ui
