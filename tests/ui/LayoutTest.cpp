#include <gtest/gtest.h>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace dobrelant;
using graphics::Rect;
using ui::LayoutConstraint;

namespace {

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    window->setRootViewController(controller);
  }
  std::shared_ptr<ui::View> screen() { return controller->view(); }

  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0);
  std::shared_ptr<ui::ViewController> controller = std::make_shared<ui::ViewController>();
};

TEST_F(Layout, PlacesTheSwitchCameraButtonAgainstTheScreenEdgeAndTheBarCentre) {
  auto topView = ui::View::make(Rect{{0, 0}, {390, 50}});
  screen()->addSubview(topView);
  auto toggle = ui::View::make<ui::Button>(ui::Button::Type::system);
  topView->addSubview(toggle);
  toggle->setTranslatesAutoresizingMaskIntoConstraints(false);
  LayoutConstraint::activate({toggle->rightAnchor().constraintEqualTo(screen()->rightAnchor(), -10),
                              toggle->widthAnchor().constraintEqualToConstant(35),
                              toggle->heightAnchor().constraintEqualToConstant(35),
                              toggle->centerYAnchor().constraintLessThanOrEqualTo(topView->centerYAnchor(), 0)});
  window->layoutNow();
  EXPECT_EQ(toggle->frame(), (Rect{{345, 7.5}, {35, 35}}));
}

TEST_F(Layout, PinsAPanelToTheBottomAtHalfTheHeightAndItsContentInside) {
  auto panel = ui::View::make();
  auto image = ui::View::make();
  screen()->addSubview(panel);
  panel->addSubview(image);
  for (auto& v : {panel, image}) v->setTranslatesAutoresizingMaskIntoConstraints(false);
  LayoutConstraint::activate({
      panel->leadingAnchor().constraintEqualTo(screen()->leadingAnchor()),
      panel->trailingAnchor().constraintEqualTo(screen()->trailingAnchor()),
      panel->bottomAnchor().constraintEqualTo(screen()->bottomAnchor()),
      panel->heightAnchor().constraintEqualTo(screen()->heightAnchor(), 0.5, 0),
      image->topAnchor().constraintEqualTo(panel->topAnchor(), 10),
      image->leadingAnchor().constraintEqualTo(panel->leadingAnchor(), 10),
      image->trailingAnchor().constraintEqualTo(panel->trailingAnchor(), -10),
      image->heightAnchor().constraintEqualTo(panel->heightAnchor(), 0.5, 0),
  });
  window->layoutNow();
  EXPECT_EQ(panel->frame(), (Rect{{0, 422}, {390, 422}}));
  EXPECT_EQ(image->frame(), (Rect{{10, 10}, {370, 211}}));
}

TEST_F(Layout, AnInequalityPlacesAnEdgeNothingElseFixesAndOnlyBoundsOneThatIsFixed) {
  auto stretched = ui::View::make();
  auto sized = ui::View::make();
  for (auto& v : {stretched, sized}) {
    screen()->addSubview(v);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({v->leftAnchor().constraintEqualTo(screen()->leftAnchor(), 20),
                                v->topAnchor().constraintEqualTo(screen()->topAnchor(), 20),
                                v->rightAnchor().constraintLessThanOrEqualTo(screen()->rightAnchor(), -20),
                                v->heightAnchor().constraintEqualToConstant(30)});
  }
  LayoutConstraint::activate({sized->widthAnchor().constraintEqualToConstant(100)});
  window->layoutNow();
  EXPECT_EQ(stretched->frame(), (Rect{{20, 20}, {350, 30}}));
  EXPECT_EQ(sized->frame(), (Rect{{20, 20}, {100, 30}}));
  sized->constraints().back()->setConstant(120);
  window->layoutNow();
  EXPECT_EQ(sized->frame().width(), 120);
}

TEST_F(Layout, AStackViewSharesItsLengthEquallyWithSpacing) {
  auto row = ui::View::make<ui::StackView>(Rect{{10, 700}, {370, 40}});
  row->setAxis(ui::StackView::Axis::horizontal);
  row->setDistribution(ui::StackView::Distribution::fillEqually);
  row->setSpacing(10);
  std::vector<std::shared_ptr<ui::Button>> buttons;
  for (const char* title : {"Retry", "Completed", "Cancel"}) {
    auto b = ui::View::make<ui::Button>(ui::Button::Type::system);
    b->setTitle(std::string(title));
    row->addArrangedSubview(b);
    buttons.push_back(b);
  }
  screen()->addSubview(row);
  window->layoutNow();
  EXPECT_DOUBLE_EQ(buttons[0]->frame().width(), 350.0 / 3);
  EXPECT_DOUBLE_EQ(buttons[1]->frame().minX(), 350.0 / 3 + 10);
  EXPECT_DOUBLE_EQ(buttons[2]->frame().maxX(), 370);
  EXPECT_DOUBLE_EQ(buttons[2]->frame().height(), 40);
}

TEST_F(Layout, ControllersHearAboutEveryLayoutPassOfTheirView) {
  struct Counting : ui::ViewController {
    int passes = 0;
    void viewDidLayoutSubviews() override { ++passes; }
  };
  auto counting = std::make_shared<Counting>();
  window->setRootViewController(counting);
  const int first = counting->passes;
  EXPECT_GE(first, 1);
  counting->view()->addSubview(ui::View::make(Rect{{0, 0}, {10, 10}}));
  dispatch::MainLoop::drain();  // the pass runs on the main queue
  EXPECT_EQ(counting->passes, first + 1);
}

}  // namespace
