#pragma once
#include <optional>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/Path.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// Blend modes by the platform's standard numbering (only the ones the views use are named).
enum class BlendMode { normal = 0, multiply = 1, screen = 2, overlay = 3, color = 14 };

// How a run of text is set: the label's properties that shape it.
struct TextStyle {
  Font font = Font::systemFont(17);
  graphics::Color color = graphics::Color::black();
  TextAlignment alignment = TextAlignment::natural;
  int numberOfLines = 1;  // 0: as many as needed
  LineBreakMode lineBreakMode = LineBreakMode::truncatingTail;
};

// The size the text needs within a largest size (lines wrap at its width, and the line limit of
// the style holds); never larger than the largest size in width.
graphics::Size measureText(std::string_view text, const TextStyle& style, graphics::Size largest);

// What a view's own drawing gets: view points, origin top-left, y downwards.
class DrawContext {
 public:
  virtual ~DrawContext() = default;
  virtual void fill(const Path& path, const graphics::Color& color, BlendMode mode = BlendMode::normal,
                    double alpha = 1.0) = 0;
  virtual void stroke(const Path& path, const graphics::Color& color, BlendMode mode = BlendMode::normal,
                      double alpha = 1.0) = 0;
  // Draws the image upright (its orientation tag applied), stretched to the rectangle. With a tint
  // the image is a template: its alpha is filled with the tint colour.
  virtual void drawImage(const graphics::Image& image, const graphics::Rect& rect,
                         std::optional<graphics::Color> tint = std::nullopt) = 0;
  // Sets text inside the rectangle: wrapped and truncated by the style, centred vertically.
  virtual void drawText(std::string_view text, const graphics::Rect& rect, const TextStyle& style) = 0;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
