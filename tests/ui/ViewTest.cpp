#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace dobrelant;
using graphics::Point;
using graphics::Rect;

namespace {

TEST(Views, KeepTheirSubviewsInDrawingOrder) {
  auto parent = ui::View::make(Rect{{0, 0}, {100, 100}});
  auto a = ui::View::make();
  auto b = ui::View::make();
  auto c = ui::View::make();
  parent->addSubview(a);
  parent->addSubview(b);
  parent->addSubview(c);
  parent->bringSubviewToFront(a);
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<ui::View>>{b, c, a}));
  b->removeFromSuperview();
  EXPECT_EQ(b->superview(), nullptr);
  auto other = ui::View::make();
  other->addSubview(c);  // moving a view takes it from its old parent
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<ui::View>>{a}));
  EXPECT_EQ(c->superview(), other);
  parent->insertSubview(b, 0);
  EXPECT_EQ(parent->subviews().front(), b);
}

TEST(Views, ConvertPointsThroughFramesAndBoundsOrigins) {
  auto root = ui::View::make(Rect{{0, 0}, {300, 300}});
  auto child = ui::View::make(Rect{{50, 40}, {100, 100}});
  auto grandchild = ui::View::make(Rect{{10, 10}, {20, 20}});
  root->addSubview(child);
  child->addSubview(grandchild);
  child->setBounds({{5, 5}, {100, 100}});
  EXPECT_EQ(grandchild->convert(Point{0, 0}, root.get()), (Point{55, 45}));
  EXPECT_EQ(root->convert(Point{55, 45}, grandchild.get()), (Point{0, 0}));
}

TEST(Views, ResizeTheirSubviewsByTheirAutoresizingMasks) {
  auto parent = ui::View::make(Rect{{0, 0}, {200, 100}});
  auto stretchy = ui::View::make(Rect{{10, 10}, {180, 80}});
  stretchy->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
  auto floating = ui::View::make(Rect{{50, 40}, {100, 20}});
  floating->setAutoresizingMask(ui::flexibleLeftMargin | ui::flexibleRightMargin | ui::flexibleTopMargin |
                                ui::flexibleBottomMargin);
  auto pinned = ui::View::make(Rect{{5, 5}, {10, 10}});
  parent->addSubview(stretchy);
  parent->addSubview(floating);
  parent->addSubview(pinned);
  parent->setFrame({{0, 0}, {400, 300}});
  EXPECT_EQ(stretchy->frame(), (Rect{{10, 10}, {380, 280}}));
  EXPECT_EQ(floating->frame(), (Rect{{150, 140}, {100, 20}}));  // stays centred
  EXPECT_EQ(pinned->frame(), (Rect{{5, 5}, {10, 10}}));
}

TEST(Views, KeepAttachedStateByKeyForTheirLifetime) {
  static const char key = 0;
  struct Note : ui::AssociatedObject {
    std::string text;
  };
  auto view = ui::View::make();
  auto note = std::make_shared<Note>();
  note->text = "kept";
  view->setAssociatedObject(&key, note);
  note.reset();
  auto back = std::dynamic_pointer_cast<Note>(view->associatedObject(&key));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, "kept");
  view->setAssociatedObject(&key, nullptr);
  EXPECT_FALSE(view->associatedObject(&key));
}

class Touches : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    window->setRootViewController(controller);
    button->addAction(ui::touchUpInside, [this](ui::Control&) { events.push_back("up"); });
    button->addAction(ui::touchDown, [this](ui::Control&) { events.push_back("down"); });
    controller->view()->addSubview(button);
  }
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{200, 200}, 1.0);
  std::shared_ptr<ui::ViewController> controller = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::Button> button =
      ui::View::make<ui::Button>(ui::Button::Type::system, Rect{{50, 50}, {100, 40}});
  std::vector<std::string> events;
};

TEST_F(Touches, AButtonSendsTouchDownAndTouchUpInside) {
  window->tap({100, 70});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(Touches, LiftingTheFingerOutsideSendsNoTouchUpInside) {
  window->touchDown({100, 70});
  window->touchMove({190, 190});
  window->touchUp({190, 190});
  EXPECT_EQ(events, (std::vector<std::string>{"down"}));
}

TEST_F(Touches, DisabledHiddenOrNonInteractiveButtonsSendNothing) {
  button->setEnabled(false);
  window->tap({100, 70});
  button->setEnabled(true);
  button->setHidden(true);
  window->tap({100, 70});
  button->setHidden(false);
  button->setUserInteractionEnabled(false);
  window->tap({100, 70});
  EXPECT_TRUE(events.empty());
}

TEST_F(Touches, GoToTheFrontmostViewUnderTheFinger) {
  auto cover = ui::View::make(Rect{{0, 0}, {200, 80}});
  controller->view()->addSubview(cover);
  window->tap({100, 60});  // covered part of the button
  EXPECT_TRUE(events.empty());
  window->tap({100, 85});  // uncovered part
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(Touches, ControllerActionsAreCalledByName) {
  struct Screen : ui::ViewController {
    Screen() {
      registerAction("ActionCapture:", [this](ui::Control& sender) { senderTag = sender.tag(); });
    }
    std::int64_t senderTag = -1;
  };
  auto screen = std::make_shared<Screen>();
  button->setTag(7);
  button->addTarget(screen, "ActionCapture:", ui::touchUpInside);
  button->addTarget(screen, "NotThere:", ui::touchUpInside);
  window->tap({100, 70});
  EXPECT_EQ(screen->senderTag, 7);
  EXPECT_TRUE(screen->respondsToAction("ActionCapture:"));
  EXPECT_FALSE(screen->respondsToAction("NotThere:"));
}

}  // namespace
