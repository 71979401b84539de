#pragma once
#include <string>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// A font by family, size in points and weight. The system font is DejaVu Sans.
struct Font {
  std::string family = "DejaVu Sans";
  double pointSize = 17;
  bool bold = false;
  bool operator==(const Font&) const = default;

  static Font systemFont(double size) { return {"DejaVu Sans", size, false}; }
  static Font boldSystemFont(double size) { return {"DejaVu Sans", size, true}; }
};

// Text alignment and line-break modes by the platform's numbering.
enum class TextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };
enum class LineBreakMode {
  wordWrapping = 0, charWrapping = 1, clipping = 2, truncatingHead = 3, truncatingTail = 4, truncatingMiddle = 5
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
