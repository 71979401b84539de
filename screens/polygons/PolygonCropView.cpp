#include "screens/polygons/PolygonCropView.h"

#include <algorithm>

#include "screens/polygons/PolygonOutline.h"

namespace dobrelant::screens {

using graphics::Point;
using graphics::Rect;

namespace {
const graphics::Color kHandleStroke{0, 1, 1, 1};

Point middle(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
}  // namespace

PolygonCropView::PolygonCropView(Rect frame) : View(frame), cropVertices(defaultCropVertices()) {}

std::vector<Point> PolygonCropView::rectToPoints(const Rect& r) {
  return {{r.origin.x, r.origin.y},
          {r.origin.x + r.size.width, r.origin.y},
          {r.origin.x + r.size.width, r.origin.y + r.size.height},
          {r.origin.x, r.origin.y + r.size.height}};
}

void PolygonCropView::draw(ui::DrawContext& context, const Rect& rect) {
  View::draw(context, rect);
  drawPolygon(context, cropVertices);
  drawHandles(context);
}

void PolygonCropView::drawHandles(ui::DrawContext& context) {
  handles.clear();
  const std::size_t n = cropVertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    handles.push_back({cropVertices[i], i, false});
    if (i + 1 < n) handles.push_back({middle(cropVertices[i], cropVertices[i + 1]), i, true});
  }
  if (n > 0) handles.push_back({middle(cropVertices.front(), cropVertices.back()), n - 1, true});

  for (const auto& h : handles) {
    const ui::Path circle = ui::Path::oval(
        {{h.point.x - handleSize / 2, h.point.y - handleSize / 2}, {handleSize, handleSize}});
    context.fill(circle, graphics::Color::clear(), ui::BlendMode::multiply, 0.5);
    context.stroke(circle, kHandleStroke, ui::BlendMode::color, 1.0);
  }
}

void PolygonCropView::touchesBegan(const ui::Touches& touches) {
  View::touchesBegan(touches);
  if (touches.empty()) return;
  const Point p = touches.front().location(*this);
  const double half = handleSize / 2;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const Point c = handles[i].point;
    if (p.x >= c.x - half && p.x < c.x + half && p.y >= c.y - half && p.y < c.y + half) {
      resizingHandleIndex = i;
      return;
    }
  }
}

void PolygonCropView::touchesMoved(const ui::Touches& touches) {
  View::touchesMoved(touches);
  if (touches.empty() || !resizingHandleIndex || *resizingHandleIndex >= handles.size()) return;
  const auto parent = superview();
  const double width = parent ? parent->bounds().width() : 0;
  const double height = parent ? parent->bounds().height() : 0;
  const Point p = touches.front().location(*this);
  const Point clamped{std::max(std::min(p.x, width), 0.0), std::max(std::min(p.y, height), 0.0)};
  Handle& handle = handles[*resizingHandleIndex];
  if (handle.index >= cropVertices.size()) return;  // the vertices were replaced since the last draw
  if (handle.isMidpoint) {
    dragEdge(handle, clamped, width, height);
    handle.point = clamped;
  } else {
    cropVertices[handle.index] = clamped;
  }
  setNeedsDisplay();
}

// Each end of the edge follows the finger on its own, and only while it stays strictly inside.
void PolygonCropView::dragEdge(const Handle& handle, Point to, double width, double height) {
  const double dx = to.x - handle.point.x;
  const double dy = to.y - handle.point.y;
  for (std::size_t index : {handle.index, (handle.index + 1) % cropVertices.size()}) {
    const Point moved{cropVertices[index].x + dx, cropVertices[index].y + dy};
    if (moved.y > 0 && moved.y < height && moved.x > 0 && moved.x < width) cropVertices[index] = moved;
  }
}

void PolygonCropView::touchesEnded(const ui::Touches& touches) {
  View::touchesEnded(touches);
  resizingHandleIndex.reset();
}

}  // namespace dobrelant::screens
