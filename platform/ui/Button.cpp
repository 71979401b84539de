#include "platform/ui/Button.h"

#include <algorithm>
#include <limits>

#include "platform/ui/ImageView.h"

namespace dobrelant::ui {

using graphics::Rect;
using graphics::Size;

template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
  if (auto it = table.find(state); it != table.end()) return it->second;
  if (auto it = table.find(stateNormal); it != table.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (title) titles_[state] = std::move(*title);
  else titles_.erase(state);
}
std::optional<std::string> Button::title(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<graphics::Color> color, unsigned state) {
  if (color) titleColors_[state] = *color;
  else titleColors_.erase(state);
}
std::optional<graphics::Color> Button::titleColor(unsigned state) const { return lookup(titleColors_, state); }

void Button::setImage(std::optional<graphics::Image> image, unsigned state) {
  if (image) images_[state] = std::move(*image);
  else images_.erase(state);
}
std::optional<graphics::Image> Button::image(unsigned state) const { return lookup(images_, state); }

static Rect inset(const Rect& r, const EdgeInsets& e) {
  return {{r.minX() + e.left, r.minY() + e.top},
          {std::max(0.0, r.width() - e.left - e.right), std::max(0.0, r.height() - e.top - e.bottom)}};
}

std::optional<Size> Button::intrinsicContentSize() const {
  Size content{0, 0};
  if (auto img = image(state())) content = img->size();
  if (auto t = title(state())) {
    constexpr double unlimited = std::numeric_limits<double>::infinity();
    TextStyle style{titleFont_, graphics::Color::black(), TextAlignment::center, 1, LineBreakMode::truncatingTail};
    const Size text = measureText(*t, style, {unlimited, unlimited});
    content = {content.width + text.width, std::max(content.height, text.height)};
  }
  return Size{content.width + contentInsets_.left + contentInsets_.right,
              content.height + contentInsets_.top + contentInsets_.bottom};
}

void Button::drawProperties(DrawContext& context) const {
  const unsigned s = state();
  const Rect content = inset(bounds(), contentInsets_);
  const std::optional<graphics::Color> tint =
      type_ == Type::system ? std::optional<graphics::Color>(tint_) : std::nullopt;
  if (auto img = image(s); img && !img->empty()) {
    const Rect area = inset(content, imageInsets_);
    Rect target;
    if (horizontal_ == ContentHorizontalAlignment::fill && vertical_ == ContentVerticalAlignment::fill) {
      target = imageRectForContentMode(ContentMode::scaleAspectFit, img->size(), area);
    } else {
      const Size size{std::min(img->size().width, area.width()), std::min(img->size().height, area.height())};
      target = imageRectForContentMode(ContentMode::scaleAspectFit, img->size(),
                                       {{area.minX() + (area.width() - size.width) / 2,
                                         area.minY() + (area.height() - size.height) / 2},
                                        size});
    }
    context.drawImage(*img, target, tint);
  }
  if (auto t = title(s); t && !t->empty()) {
    graphics::Color color = titleColor(s).value_or(type_ == Type::system ? tint_ : graphics::Color::white());
    if (!isEnabled() && !titleColors_.count(stateDisabled)) color.alpha *= 0.35;
    TextAlignment alignment = horizontal_ == ContentHorizontalAlignment::left    ? TextAlignment::left
                              : horizontal_ == ContentHorizontalAlignment::right ? TextAlignment::right
                                                                                 : TextAlignment::center;
    context.drawText(*t, content, TextStyle{titleFont_, color, alignment, 1, LineBreakMode::truncatingTail});
  }
}

}  // namespace dobrelant::ui
