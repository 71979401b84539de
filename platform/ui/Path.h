#pragma once
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// A drawing path in view points: sub-paths of straight lines, rectangles and ovals, with the
// fill rule and line width that fill and stroke use.
class Path {
 public:
  struct Element {
    enum class Kind { moveTo, lineTo, close, rect, oval } kind;
    graphics::Point point;
    graphics::Rect rect;
  };

  static Path rect(const graphics::Rect& r);
  static Path oval(const graphics::Rect& r);
  static Path polygon(const std::vector<graphics::Point>& points);  // closed

  void moveTo(graphics::Point p) { elements_.push_back({Element::Kind::moveTo, p, {}}); }
  void lineTo(graphics::Point p) { elements_.push_back({Element::Kind::lineTo, p, {}}); }
  void close() { elements_.push_back({Element::Kind::close, {}, {}}); }
  void addRect(const graphics::Rect& r) { elements_.push_back({Element::Kind::rect, {}, r}); }
  void addOval(const graphics::Rect& r) { elements_.push_back({Element::Kind::oval, {}, r}); }
  void append(const Path& other);

  const std::vector<Element>& elements() const { return elements_; }
  bool empty() const { return elements_.empty(); }

  bool usesEvenOddFillRule = false;
  double lineWidth = 1.0;

 private:
  std::vector<Element> elements_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
