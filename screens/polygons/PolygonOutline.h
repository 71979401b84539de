#pragma once
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/DrawContext.h"

namespace dobrelant::screens {

// The document outline both polygon views draw: with more than two vertices, a closed path
// through them in order, stroked white 2 points wide; with fewer, nothing.
void drawPolygon(ui::DrawContext& context, const std::vector<graphics::Point>& vertices);

// The quadrilateral a polygon view shows before anyone sets its vertices.
std::vector<graphics::Point> defaultCropVertices();

}  // namespace dobrelant::screens
