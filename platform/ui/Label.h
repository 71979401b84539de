#pragma once
#include <string>

#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// A text label: one or more lines set in its bounds, centred vertically.
class Label : public View {
 public:
  explicit Label(graphics::Rect frame = {}) : View(frame) {}

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Font& font() const { return style_.font; }
  void setFont(Font font) { style_.font = std::move(font); }
  const graphics::Color& textColor() const { return style_.color; }
  void setTextColor(graphics::Color color) { style_.color = color; }
  TextAlignment textAlignment() const { return style_.alignment; }
  void setTextAlignment(TextAlignment alignment) { style_.alignment = alignment; }
  int numberOfLines() const { return style_.numberOfLines; }
  void setNumberOfLines(int lines) { style_.numberOfLines = lines; }
  LineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
  void setLineBreakMode(LineBreakMode mode) { style_.lineBreakMode = mode; }
  const TextStyle& textStyle() const { return style_; }

  graphics::Size sizeThatFits(graphics::Size size) const override;
  std::optional<graphics::Size> intrinsicContentSize() const override;
  void drawProperties(DrawContext& context) const override;

 private:
  std::string text_;
  TextStyle style_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
