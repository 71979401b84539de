#include "screens/polygons/PolygonOutline.h"

namespace dobrelant::screens {

void drawPolygon(ui::DrawContext& context, const std::vector<graphics::Point>& vertices) {
  if (vertices.size() <= 2) return;
  ui::Path path = ui::Path::polygon(vertices);
  path.lineWidth = 2;
  context.stroke(path, graphics::Color::white());
}

std::vector<graphics::Point> defaultCropVertices() { return {{50, 100}, {150, 100}, {200, 200}, {100, 250}}; }

}  // namespace dobrelant::screens
