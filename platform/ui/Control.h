#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class ViewController;

// Control events and states by the platform's numbering.
enum ControlEvent : unsigned { touchDown = 1u << 0, touchUpInside = 1u << 6, valueChanged = 1u << 12 };
enum ControlState : unsigned { stateNormal = 0, stateHighlighted = 1u << 0, stateDisabled = 1u << 1, stateSelected = 1u << 2 };

// A view that turns touches into events and sends them to its targets. A disabled control
// swallows its touches without sending anything.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  explicit Control(graphics::Rect frame = {}) : View(frame) {}

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isHighlighted() const { return highlighted_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  unsigned state() const;

  void addAction(unsigned events, Action action);
  // Calls `selector` on the controller through its action table (ViewController::performAction);
  // the controller is held weakly, as targets are.
  void addTarget(const std::shared_ptr<ViewController>& target, std::string selector, unsigned events);
  void removeAllTargets() { actions_.clear(); }
  // The selectors bound to an event, in the order they were added (storyboard connections).
  std::vector<std::string> selectors(unsigned event) const;
  void sendActions(unsigned events);

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 private:
  struct Binding {
    unsigned events;
    Action action;
    std::string selector;
  };
  std::vector<Binding> actions_;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
  bool tracking_ = false;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
