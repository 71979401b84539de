#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/View.h"

namespace dobrelant::ui {

namespace dispatch = dobrelant::dispatch;

namespace {

// The views changed inside one animate() call and the completion they share.
struct Transaction {
  std::function<void(bool)> completion;
  int pending = 0;
  bool finished = true;
};

struct Recording {
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  std::vector<std::pair<std::weak_ptr<View>, double>> changes;  // view, alpha the animation starts from
};

thread_local Recording* recording = nullptr;
std::atomic<bool> animationsEnabled{true};

std::chrono::milliseconds toMilliseconds(double seconds) {
  return std::chrono::milliseconds(std::max<long long>(0, std::llround(seconds * 1000)));
}

double applyCurve(unsigned options, double t) {
  switch (options & (3u << 16)) {
    case curveEaseIn: return t * t;
    case curveEaseOut: return 1 - (1 - t) * (1 - t);
    case curveLinear: return t;
    default: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
}

void settle(const std::shared_ptr<Transaction>& transaction, bool finished) {
  if (!finished) transaction->finished = false;
  if (--transaction->pending > 0) return;
  if (transaction->completion) {
    dispatch::Queue::main().async([transaction] { transaction->completion(transaction->finished); });
  }
}

}  // namespace

struct AlphaAnimation {
  double from = 0;
  double to = 0;
  dispatch::Clock::TimePoint start;
  double duration = 0;
  unsigned options = 0;
  std::shared_ptr<Transaction> transaction;

  double valueAt(dispatch::Clock::TimePoint now) const {
    if (now <= start) return from;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    if (duration <= 0 || elapsed >= duration) return to;
    return from + (to - from) * applyCurve(options, elapsed / duration);
  }
};

struct ViewAnimations {
  static void replace(View& view, std::shared_ptr<AlphaAnimation> next) {
    if (auto previous = std::exchange(view.alphaAnimation_, std::move(next))) settle(previous->transaction, false);
  }

  static void start(View& view, double from, const Recording& r, const std::shared_ptr<Transaction>& transaction) {
    auto animation = std::make_shared<AlphaAnimation>();
    animation->from = from;
    animation->to = view.alpha_;
    animation->start = dispatch::Clock::now() + toMilliseconds(r.delay);
    animation->duration = r.duration;
    animation->options = r.options;
    animation->transaction = transaction;
    ++transaction->pending;
    replace(view, animation);
    std::weak_ptr<View> weakView = view.weak_from_this();
    dispatch::Queue::main().asyncAfter(toMilliseconds(r.delay + r.duration), [weakView, animation] {
      auto v = weakView.lock();
      if (!v || v->alphaAnimation_ != animation) return;
      v->alphaAnimation_.reset();
      settle(animation->transaction, true);
    });
  }

  static double presentation(const View& view) {
    return view.alphaAnimation_ ? view.alphaAnimation_->valueAt(dispatch::Clock::now()) : view.alpha_;
  }
};

void View::setAlpha(double alpha) {
  const double presented = presentationAlpha();
  const double model = alpha_;
  alpha_ = alpha;
  if (recording) {
    const bool fromCurrent = (recording->options & beginFromCurrentState) != 0 || !alphaAnimation_;
    recording->changes.emplace_back(weak_from_this(), fromCurrent ? presented : model);
  } else if (alphaAnimation_) {
    ViewAnimations::replace(*this, nullptr);
  }
}

double View::presentationAlpha() const { return ViewAnimations::presentation(*this); }

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
  if (!animationsEnabled.load() || recording) {
    if (animations) animations();
    if (completion) dispatch::Queue::main().async([completion = std::move(completion)] { completion(true); });
    return;
  }
  Recording r{duration, delay, options, {}};
  recording = &r;
  if (animations) animations();
  recording = nullptr;

  auto transaction = std::make_shared<Transaction>();
  transaction->completion = std::move(completion);
  ++transaction->pending;  // held until every change has been started
  for (auto& [weakView, from] : r.changes) {
    if (auto view = weakView.lock()) ViewAnimations::start(*view, from, r, transaction);
  }
  settle(transaction, true);
}

void View::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }
bool View::areAnimationsEnabled() { return animationsEnabled; }

}  // namespace dobrelant::ui
