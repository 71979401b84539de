#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Timer.h"
#include "platform/ui/View.h"

using namespace dobrelant;
using namespace std::chrono_literals;

namespace {

class Animations : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    dispatch::Clock::useVirtualTime(true);
  }
  void TearDown() override {
    ui::View::setAnimationsEnabled(true);
    dispatch::Clock::advance(5s);
    dispatch::Clock::useVirtualTime(false);
    dispatch::MainLoop::drain();
  }
  std::shared_ptr<ui::View> view = ui::View::make();
};

TEST_F(Animations, AlphaMovesAlongTheCurveAndTheCompletionFollowsTheEnd) {
  view->setAlpha(0);
  std::optional<bool> finished;
  ui::View::animate(1.0, 0, ui::curveLinear, [&] { view->setAlpha(1); }, [&](bool f) { finished = f; });
  EXPECT_DOUBLE_EQ(view->alpha(), 1);  // the model value changes at once
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0);
  dispatch::Clock::advance(250ms);
  EXPECT_NEAR(view->presentationAlpha(), 0.25, 1e-9);
  dispatch::Clock::advance(749ms);
  EXPECT_FALSE(finished);
  dispatch::Clock::advance(1ms);
  EXPECT_EQ(finished, true);
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1);
}

TEST_F(Animations, AReplacedAnimationEndsUnfinishedAndTheNewOneStartsWhereTheOldOneWas) {
  view->setAlpha(0);
  std::optional<bool> first;
  std::optional<bool> second;
  ui::View::animate(1.0, 0, ui::curveLinear, [&] { view->setAlpha(1); }, [&](bool f) { first = f; });
  dispatch::Clock::advance(500ms);
  ui::View::animate(1.0, 0, ui::curveLinear | ui::beginFromCurrentState, [&] { view->setAlpha(0); },
                    [&](bool f) { second = f; });
  dispatch::MainLoop::drain();
  EXPECT_EQ(first, false);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-9);
  dispatch::Clock::advance(500ms);
  EXPECT_NEAR(view->presentationAlpha(), 0.25, 1e-9);
  dispatch::Clock::advance(500ms);
  EXPECT_EQ(second, true);
}

TEST_F(Animations, SwitchedOffTheyApplyAtOnceAndStillComplete) {
  ui::View::setAnimationsEnabled(false);
  std::optional<bool> finished;
  ui::View::animate(1.0, [&] { view->setAlpha(0.3); }, [&](bool f) { finished = f; });
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.3);
  dispatch::MainLoop::drain();
  EXPECT_EQ(finished, true);
}

TEST_F(Animations, AnAnimationWithoutChangesCompletesOnTheNextTurn) {
  std::optional<bool> finished;
  ui::View::animate(1.0, [] {}, [&](bool f) { finished = f; });
  EXPECT_FALSE(finished);
  dispatch::MainLoop::drain();
  EXPECT_EQ(finished, true);
}

TEST_F(Animations, TimersFireOnlyOnceScheduledAndNeverAfterInvalidation) {
  int oneShot = 0;
  auto timer = ui::Timer::make(2.0, false, [&](ui::Timer&) { ++oneShot; });
  dispatch::Clock::advance(3s);
  EXPECT_EQ(oneShot, 0);  // not scheduled yet
  timer->schedule();
  dispatch::Clock::advance(1999ms);
  EXPECT_EQ(oneShot, 0);
  dispatch::Clock::advance(1ms);
  EXPECT_EQ(oneShot, 1);
  EXPECT_FALSE(timer->isValid());

  int repeats = 0;
  auto repeating = ui::Timer::make(0.5, true, [&](ui::Timer& t) {
    if (++repeats == 3) t.invalidate();
  });
  repeating->schedule();
  dispatch::Clock::advance(5s);
  EXPECT_EQ(repeats, 3);

  int cancelled = 0;
  auto stopped = ui::Timer::make(1.0, false, [&](ui::Timer&) { ++cancelled; });
  stopped->schedule();
  stopped->invalidate();
  dispatch::Clock::advance(2s);
  EXPECT_EQ(cancelled, 0);
}

}  // namespace
