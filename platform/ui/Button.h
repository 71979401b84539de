#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
  static EdgeInsets all(double v) { return {v, v, v, v}; }
};

// Content alignments by the platform's numbering.
enum class ContentHorizontalAlignment { center = 0, left = 1, right = 2, fill = 3 };
enum class ContentVerticalAlignment { center = 0, top = 1, bottom = 2, fill = 3 };

// A button with a title and an image per state. A system button draws its image as a template in
// its tint colour and its title in the tint colour unless a title colour is set.
class Button : public Control {
 public:
  enum class Type { custom = 0, system = 1 };

  explicit Button(Type type = Type::custom, graphics::Rect frame = {}) : Control(frame), type_(type) {}

  Type buttonType() const { return type_; }
  void setTitle(std::optional<std::string> title, unsigned state = stateNormal);
  // The title for a state, falling back on the normal state's.
  std::optional<std::string> title(unsigned state = stateNormal) const;
  void setTitleColor(std::optional<graphics::Color> color, unsigned state = stateNormal);
  std::optional<graphics::Color> titleColor(unsigned state = stateNormal) const;
  void setImage(std::optional<graphics::Image> image, unsigned state = stateNormal);
  std::optional<graphics::Image> image(unsigned state = stateNormal) const;
  Font titleFont() const { return titleFont_; }
  void setTitleFont(Font font) { titleFont_ = std::move(font); }

  graphics::Color tintColor() const { return tint_; }
  void setTintColor(graphics::Color tint) { tint_ = tint; }
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets) { contentInsets_ = insets; }
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets) { imageInsets_ = insets; }
  EdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(EdgeInsets margins) { layoutMargins_ = margins; }
  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) { horizontal_ = a; }
  ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) { vertical_ = a; }

  std::optional<graphics::Size> intrinsicContentSize() const override;
  void drawProperties(DrawContext& context) const override;

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& table, unsigned state);

  Type type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, graphics::Color> titleColors_;
  std::map<unsigned, graphics::Image> images_;
  Font titleFont_ = Font::systemFont(15);
  graphics::Color tint_{0, 122 / 255.0, 1, 1};
  EdgeInsets contentInsets_;
  EdgeInsets imageInsets_;
  EdgeInsets layoutMargins_ = EdgeInsets::all(8);
  ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::center;
  ContentVerticalAlignment vertical_ = ContentVerticalAlignment::center;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
