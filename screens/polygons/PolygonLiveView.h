#pragma once
#include <vector>

#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

// The live document outline over the camera image: dims everything outside the outline with
// half-transparent black and strokes the outline. It draws only when asked (setNeedsDisplay), so
// new vertices show at the next redraw request.
class PolygonLiveView : public ui::View {
 public:
  explicit PolygonLiveView(graphics::Rect frame = {});

  // In the view's own coordinates, in outline order. Assigning only stores them.
  std::vector<graphics::Point> cropVertices;

  bool usesCustomDrawing() const override { return true; }
  void draw(ui::DrawContext& context, const graphics::Rect& rect) override;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
