#pragma once
#include <functional>
#include <memory>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// A one-shot or repeating timer of the main run loop, on the dispatch clock (so tests advance it
// with Clock::advance). It does nothing until scheduled; once invalidated it never fires again.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Action = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> make(double intervalSeconds, bool repeats, Action action);

  void schedule();
  void invalidate() { valid_ = false; }
  bool isValid() const { return valid_; }
  bool isScheduled() const { return scheduled_; }
  double interval() const { return interval_; }

  Timer(double intervalSeconds, bool repeats, Action action)
      : interval_(intervalSeconds), repeats_(repeats), action_(std::move(action)) {}

 private:
  void arm();

  double interval_;
  bool repeats_;
  Action action_;
  bool valid_ = true;
  bool scheduled_ = false;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
