#include "screens/polygons/PolygonLiveView.h"

#include "screens/polygons/PolygonOutline.h"

namespace dobrelant::screens {

PolygonLiveView::PolygonLiveView(graphics::Rect frame) : View(frame), cropVertices(defaultCropVertices()) {}

void PolygonLiveView::draw(ui::DrawContext& context, const graphics::Rect& rect) {
  View::draw(context, rect);
  // The drawn rectangle with the outline as a hole: even-odd filling dims only what lies outside.
  ui::Path dimmed = ui::Path::rect(rect);
  if (!cropVertices.empty()) dimmed.append(ui::Path::polygon(cropVertices));
  dimmed.usesEvenOddFillRule = true;
  context.fill(dimmed, {0, 0, 0, 0.5});
  drawPolygon(context, cropVertices);
}

}  // namespace dobrelant::screens
