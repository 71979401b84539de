#include "examples/demo_host/HostScreen.h"

namespace demo {

namespace ui = dobrelant::ui;
using dobrelant::graphics::Color;

void HostScreen::viewDidLoad() {
  const auto bounds = view()->bounds();
  view()->setBackgroundColor(Color{0.95, 0.95, 0.97, 1});
  auto title = std::make_shared<ui::Label>(dobrelant::graphics::Rect{{20, 120}, {bounds.size.width - 40, 40}});
  title->setText("Dobrelant demo host");
  title->setFont(ui::Font::boldSystemFont(26));
  title->setTextAlignment(ui::TextAlignment::center);
  view()->addSubview(title);
  status_ = std::make_shared<ui::Label>(dobrelant::graphics::Rect{{20, 200}, {bounds.size.width - 40, 300}});
  status_->setFont(ui::Font::systemFont(17));
  status_->setTextAlignment(ui::TextAlignment::center);
  status_->setNumberOfLines(0);
  view()->addSubview(status_);
}

void HostScreen::setStatus(std::string text) {
  loadViewIfNeeded();
  status_->setText(std::move(text));
}

}  // namespace demo
