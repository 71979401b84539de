#pragma once
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class ViewController;

// The screen: a root view of a configurable size in points and a scale in pixels per point. It
// shows its root view controller and everything presented over it, lays views out on the main
// queue after changes, delivers touches to the view under the finger and renders screenshots.
//
// The scale is 1 unless the host asks for another: there is no physical screen whose pixel
// density it would have to match, and pages drawn at the screen scale then have the pixel size
// their page settings give at the resolution they record.
class Window : public View {
 public:
  static constexpr double kDefaultScale = 1.0;
  explicit Window(graphics::Size size = {390, 844}, double scale = kDefaultScale);
  ~Window() override;

  double scale() const { return scale_; }
  void setScale(double scale);
  void setSize(graphics::Size size);

  // The key window is the one screens present in; the last one made key. Its scale becomes the
  // platform's screen scale (graphics::mainScreenScale).
  void makeKeyAndVisible();
  static Window* keyWindow();

  // A new root takes the old one out of the window with everything it presents
  // (ViewController::leaveWindowAsRoot).
  void setRootViewController(std::shared_ptr<ViewController> controller);
  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  // The controller shown on top: the root's last presented controller, or the root.
  std::shared_ptr<ViewController> topViewController() const;

  // Runs the pending layout pass now (it also runs by itself on the main queue).
  void layoutNow();
  void scheduleLayout();

  // One finger: down, moved and up at window points. Touches go to the view that was hit when
  // the finger went down, and to the tap recognisers of it and its ancestors. A screen that is
  // being taken away (ViewController::isBeingTakenAway) takes none: a touch that began there
  // before it started to leave ends as cancelled.
  void touchDown(graphics::Point point);
  void touchMove(graphics::Point point);
  void touchUp(graphics::Point point);
  void tap(graphics::Point point);

  // Lays out, then renders the whole screen at the window's scale.
  graphics::Image snapshot();

 private:
  std::vector<std::shared_ptr<class GestureRecognizer>> recognizersFor(View* view) const;

  double scale_;
  std::shared_ptr<ViewController> root_;
  bool layoutScheduled_ = false;
  std::weak_ptr<View> touchedView_;
  std::vector<std::shared_ptr<GestureRecognizer>> touchedRecognizers_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
