#include "platform/ui/Path.h"

namespace dobrelant::ui {

Path Path::rect(const graphics::Rect& r) {
  Path path;
  path.addRect(r);
  return path;
}

Path Path::oval(const graphics::Rect& r) {
  Path path;
  path.addOval(r);
  return path;
}

Path Path::polygon(const std::vector<graphics::Point>& points) {
  Path path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  path.close();
  return path;
}

void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

}  // namespace dobrelant::ui
