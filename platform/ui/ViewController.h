#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class Control;
class NavigationController;
class Storyboard;

// Presentation styles and interface-orientation masks by the platform's numbering.
enum class ModalPresentationStyle {
  automatic = -2, fullScreen = 0, pageSheet = 1, formSheet = 2, currentContext = 3, custom = 4,
  overFullScreen = 5, overCurrentContext = 6
};
enum InterfaceOrientationMask : unsigned {
  orientationMaskPortrait = 2, orientationMaskLandscapeLeft = 16, orientationMaskLandscapeRight = 8,
  orientationMaskPortraitUpsideDown = 4, orientationMaskAll = 30
};

struct NavigationItem {
  std::string title;
  bool hidesBackButton = false;
};

// Owns a screen's root view and receives its life-cycle calls in the platform's order: loading
// on first access to view(), then will/did appear and will/did disappear around presentation,
// dismissal, navigation and becoming a window's root, and a layout call after each layout pass of
// its view. Outlets and actions are connected by name, as a storyboard does (Storyboard.h).
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  // How long an animated presentation, dismissal, push or pop takes on the dispatch clock.
  static constexpr double kTransitionSeconds = 0.3;

  ViewController() = default;
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewDidLayoutSubviews() {}
  // Called on each controller that leaves the window with a presentation that ends: the one being
  // dismissed and every one presented over it, or a window's root that another replaces and every
  // one presented over it. It comes as the leaving begins, bottom first, while isBeingTakenAway()
  // answers true. Only the top one of them also disappears: a screen under another hears here
  // alone that it goes.
  virtual void viewWillLeaveWindow() {}
  // Before a storyboard transition from this controller runs; `sender` is what started it (a
  // control, or none). Nothing to prepare by default.
  virtual void prepareForSegue(const StoryboardSegue& /*segue*/, View* /*sender*/) {}
  virtual unsigned supportedInterfaceOrientations() const { return orientationMaskAll; }

  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

  // Shows `controller` over this one, full screen in this controller's window. A controller that
  // already presents another, or that is being taken away, refuses (with a console line) and drops
  // the completion.
  void present(const std::shared_ptr<ViewController>& controller, bool animated,
               std::function<void()> completion = {});
  // On a presenting controller: takes away what it presents. Otherwise: takes this controller
  // away from its presenter. A request for a controller that is already leaving (dismissed itself,
  // or with a controller it is presented over) is ignored, completion and all.
  void dismiss(bool animated, std::function<void()> completion = {});
  // Runs `action` once this controller presents nothing any more: at the end of the dismissal that
  // takes away what it presents (this controller's, or one that takes this controller away too),
  // after that dismissal's completion, or when its window's root is replaced. An action that finds
  // a new presentation under way then may wait again.
  void afterPresentationEnds(std::function<void()> action);
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  bool isBeingDismissed() const { return dismissing_; }
  // True while this controller leaves with a dismissal under way: its own, or that of a controller
  // it is presented over. Its screen takes no touches meanwhile (Window).
  bool isBeingTakenAway() const;
  // For the window whose root this controller is, when another root replaces it: takes it and
  // everything presented over it out of the window at once. Each hears viewWillLeaveWindow, the
  // top one disappears, and whatever waits for the end of their presentations runs.
  void leaveWindowAsRoot();

  NavigationController* navigationController() const { return navigation_; }
  NavigationItem& navigationItem() { return navigationItem_; }
  const std::shared_ptr<Storyboard>& storyboard() const { return storyboard_; }

  // The object runtime's view of outlets and actions. The default outlet store keeps outlets
  // weakly under their names; subclasses override to keep typed references (and still answer true).
  virtual bool setOutlet(std::string_view name, const std::shared_ptr<View>& view);
  std::shared_ptr<View> outlet(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> outlet(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(outlet(name));
  }
  // Runs the action registered under `selector`; answers false when there is none.
  virtual bool performAction(std::string_view selector, Control& sender);
  bool respondsToAction(std::string_view selector) const;

  // For the window and container controllers: the two halves of an appearance change.
  void beginAppearance(bool appearing, bool animated);
  void endAppearance(bool appearing, bool animated);

 protected:
  void registerAction(std::string selector, std::function<void(Control& sender)> action);

 private:
  using Chain = std::vector<std::shared_ptr<ViewController>>;
  // This controller and every one presented over it, bottom first.
  Chain presentationChain();
  // The end of a chain's leaving: views out of the window, presentations undone.
  static void takeApart(const Chain& chain);
  static void runPresentationEndActions(const Chain& chain);

  friend class NavigationController;
  friend class Storyboard;

  std::shared_ptr<View> view_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::automatic;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool dismissing_ = false;
  bool leavingAsRoot_ = false;
  std::vector<std::function<void()>> presentationEndActions_;
  NavigationController* navigation_ = nullptr;
  NavigationItem navigationItem_;
  std::shared_ptr<Storyboard> storyboard_;
  std::map<std::string, std::weak_ptr<View>, std::less<>> outlets_;
  std::map<std::string, std::function<void(Control&)>, std::less<>> actions_;
  // A view tree made by a storyboard, installed and connected when the view loads.
  std::shared_ptr<View> storyboardView_;
  std::vector<std::pair<std::string, std::weak_ptr<View>>> storyboardOutlets_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
