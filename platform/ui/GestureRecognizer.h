#pragma once
#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// Watches the touches that reach its view or the view's descendants.
class GestureRecognizer {
 public:
  virtual ~GestureRecognizer() = default;
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  virtual void touchBegan(const Touch& touch) = 0;
  virtual void touchMoved(const Touch& touch) = 0;
  virtual void touchEnded(const Touch& touch) = 0;

 private:
  friend class View;
  View* view_ = nullptr;
  bool enabled_ = true;
};

// Fires its action when a finger goes down and comes up again inside the view without wandering.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using Action = std::function<void(TapGestureRecognizer&)>;
  explicit TapGestureRecognizer(Action action) : action_(std::move(action)) {}

  void touchBegan(const Touch& touch) override;
  void touchMoved(const Touch& touch) override;
  void touchEnded(const Touch& touch) override;

 private:
  Action action_;
  bool tracking_ = false;
  graphics::Point start_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
