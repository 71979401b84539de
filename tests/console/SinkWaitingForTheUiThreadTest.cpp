// A host's log view: its console sink hands a worker's line to the UI thread and waits until the UI
// thread has shown it. The UI thread meanwhile prints a line of its own, or calls into the library,
// before it gets round to showing the worker's line. Neither thread may wait for the other: the
// UI thread's line is queued and reaches the sink after the worker's, and both are shown.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/foundation/Console.h"
#include "services/inference/ORTValue.h"
#include "tests/support/BoundedChild.h"

namespace dobrelant {
namespace {

// Far beyond the work; a child still running then is hung.
constexpr std::chrono::seconds kChildDeadline{120};
constexpr std::size_t kChildMemory = std::size_t{2} << 30;

// The log view: lines from other threads wait in `handedOver` until the UI thread shows them.
struct LogView {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<std::string> handedOver;
  std::vector<std::string> shown;
  std::thread::id uiThread = std::this_thread::get_id();
  bool workerDone = false;

  void sink(std::string_view line) {
    std::unique_lock guard(lock);
    if (std::this_thread::get_id() == uiThread) {
      shown.emplace_back(line);
      return;
    }
    handedOver = std::string(line);
    changed.notify_all();
    changed.wait(guard, [&] { return !handedOver; });
  }

  // The UI thread's loop: shows what is handed over until the worker has finished.
  void showUntilTheWorkerIsDone() {
    std::unique_lock guard(lock);
    for (;;) {
      changed.wait(guard, [&] { return handedOver || workerDone; });
      if (handedOver) {
        shown.push_back(*handedOver);
        handedOver.reset();
        changed.notify_all();
      } else {
        return;
      }
    }
  }

  void awaitAHandOver() {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return handedOver.has_value(); });
  }

  void workerHasFinished() {
    std::lock_guard guard(lock);
    workerDone = true;
    changed.notify_all();
  }
};

struct UiAction {
  std::string name;
  std::function<void()> act;
  std::vector<std::string> expectedShown;
};

std::ostream& operator<<(std::ostream& out, const UiAction& action) { return out << action.name; }

const std::string kWorkerLine = "a line of the host's worker";

class ASinkThatWaitsForTheUiThread : public ::testing::TestWithParam<UiAction> {};

TEST_P(ASinkThatWaitsForTheUiThread, ShowsTheWorkersLineAndTheUiThreadsOwn) {
  const UiAction& action = GetParam();
  const auto outcome = testing::runBoundedChild(
      [&] {
        static LogView view;
        foundation::setConsoleSink([](std::string_view line) { view.sink(line); });
        std::thread worker([] {
          foundation::consoleLine(kWorkerLine);
          view.workerHasFinished();
        });
        view.awaitAHandOver();  // the worker's sink call now waits for this thread
        action.act();
        view.showUntilTheWorkerIsDone();
        worker.join();
        return view.shown == action.expectedShown ? 0 : 3;
      },
      kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

INSTANTIATE_TEST_SUITE_P(
    ConsoleSink, ASinkThatWaitsForTheUiThread,
    ::testing::Values(
        UiAction{"PrintsALine", [] { foundation::consoleLine("a line of the UI thread"); },
                 {kWorkerLine, "a line of the UI thread"}},
        UiAction{"LeavesOutACameraThatCouldNotBeMade", [] { capture::CaptureDevice::setAvailableDevices({nullptr}); },
                 {kWorkerLine, "A camera that could not be made is left out of the available cameras"}},
        // The runtime's first use: the library takes its set-up turn, which prints nothing.
        UiAction{"MakesARuntimeTensor",
                 [] {
                   const std::array<std::uint8_t, 4> bytes{};
                   const std::array<std::int64_t, 1> shape{1};
                   if (!services::ORTValue::initWithTensorData(bytes, 1, shape)) foundation::consoleLine("no tensor");
                 },
                 {kWorkerLine}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dobrelant
