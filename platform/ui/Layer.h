#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Path.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// The look of a view's backing layer, and plain layers added on top of a view's content (shape
// layers, the camera preview). Sublayers draw in their frame's coordinates, after the view's own
// content and before its subviews.
class Layer {
 public:
  virtual ~Layer() = default;

  graphics::Rect frame;
  bool hidden = false;
  double borderWidth = 0;
  graphics::Color borderColor = graphics::Color::black();
  double cornerRadius = 0;
  bool masksToBounds = false;
  std::optional<graphics::Color> shadowColor;  // the platform's default is black once set
  float shadowOpacity = 0;
  double shadowRadius = 3;
  graphics::Size shadowOffset{0, -3};

  void addSublayer(std::shared_ptr<Layer> layer);
  void removeSublayer(const Layer* layer);
  void removeAllSublayers() { sublayers_.clear(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }

  // Layer content in the layer's own coordinates (origin at its frame's origin).
  virtual void drawContent(DrawContext&) const {}

 private:
  std::vector<std::shared_ptr<Layer>> sublayers_;
};

// A layer that fills and strokes a path.
class ShapeLayer : public Layer {
 public:
  Path path;
  std::optional<graphics::Color> fillColor = graphics::Color::black();
  std::optional<graphics::Color> strokeColor;
  double lineWidth = 1;

  void drawContent(DrawContext& context) const override;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
