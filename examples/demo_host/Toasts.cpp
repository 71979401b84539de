#include "examples/demo_host/Toasts.h"

#include "platform/ui/Label.h"
#include "screens/toast/ToastPresentation.h"

namespace demo {
namespace {

namespace ui = dobrelant::ui;

void collectLabels(const ui::View& view, std::string& text) {
  if (const auto* label = dynamic_cast<const ui::Label*>(&view); label != nullptr && !label->text().empty()) {
    if (!text.empty()) text += " ";
    text += label->text();
  }
  for (const auto& child : view.subviews()) collectLabels(*child, text);
}

}  // namespace

std::vector<std::string> toastsOn(ui::ViewController& screen) {
  std::vector<std::string> texts;
  const auto list = std::dynamic_pointer_cast<dobrelant::screens::toast::ToastList>(
      screen.view()->associatedObject(&dobrelant::screens::toast::activeToastsKey));
  if (!list) return texts;
  for (const auto& toast : list->toasts) {
    std::string text;
    collectLabels(*toast, text);
    texts.push_back(text);
  }
  return texts;
}

}  // namespace demo
