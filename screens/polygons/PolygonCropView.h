#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// The editable crop quadrilateral of the review screen: strokes the outline, draws a round handle
// at every corner and in the middle of every edge, and lets a finger drag a corner, or an edge
// (both its corners), within the bounds of the view's parent.
class PolygonCropView : public ui::View {
 public:
  struct Handle {
    graphics::Point point;
    std::size_t index = 0;  // the corner's vertex, or an edge's first vertex
    bool isMidpoint = false;
  };

  explicit PolygonCropView(graphics::Rect frame = {});

  // (x, y), (x + w, y), (x + w, y + h), (x, y + h), by plain addition.
  static std::vector<graphics::Point> rectToPoints(const graphics::Rect& rect);

  std::optional<graphics::Size> imageSize;
  std::vector<graphics::Point> cropVertices;  // assigning only stores them
  double handleSize = 25;
  std::vector<Handle> handles;  // rebuilt from the vertices on every draw
  std::optional<std::size_t> resizingHandleIndex;

  bool usesCustomDrawing() const override { return true; }
  void draw(ui::DrawContext& context, const graphics::Rect& rect) override;
  void drawHandles(ui::DrawContext& context);

  void touchesBegan(const ui::Touches& touches) override;
  void touchesMoved(const ui::Touches& touches) override;
  void touchesEnded(const ui::Touches& touches) override;

 private:
  void dragEdge(const Handle& handle, graphics::Point to, double width, double height);
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
