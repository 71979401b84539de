// How a host's console sink is called when several threads print, when the sink prints, throws or
// ends the process, and while other threads end. A fault here hangs or ends the process, so each
// case runs in a child with a deadline far beyond its work, and answers with its exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/ExitHold.h"
#include "tests/support/BoundedChild.h"

namespace dobrelant::foundation {
namespace {

// Far beyond any case's work; a child still running then is hung.
constexpr std::chrono::seconds kChildDeadline{120};
constexpr std::size_t kChildMemory = std::size_t{1} << 30;

void expectChildEndsWith(const std::function<int()>& body, int status) {
  const auto outcome = testing::runBoundedChild(body, kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(status)) << testing::describe(outcome);
}

// The lines a sink heard, and the most sink calls that were ever under way at once.
struct Heard {
  std::mutex lock;
  std::vector<std::string> lines;
  std::atomic<int> inTheSink{0};
  std::atomic<int> mostAtOnce{0};

  void enter() {
    const int now = ++inTheSink;
    int most = mostAtOnce.load();
    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
    }
  }
  void leave(std::string_view line) {
    {
      std::lock_guard guard(lock);
      lines.emplace_back(line);
    }
    --inTheSink;
  }
  std::vector<std::string> seen() {
    std::lock_guard guard(lock);
    return lines;
  }
};

// A line printed while another thread is in the sink does not wait for that call: it is queued and
// its thread goes on. The thread in the sink hands it over before its own consoleLine returns, one
// line at a time, each thread's lines in their order.
TEST(ConsoleSinkCalls, ALinePrintedWhileTheSinkIsBusyIsQueuedAndItsThreadGoesOn) {
  expectChildEndsWith(
      [] {
        static Heard heard;
        static std::atomic<int> othersReturned{0};
        constexpr int kOthers = 3;
        setConsoleSink([](std::string_view line) {
          heard.enter();
          if (line == "first") {
            while (othersReturned < kOthers) std::this_thread::yield();  // a wait for other threads that print
          }
          heard.leave(line);
        });
        std::thread first([] { consoleLine("first"); });
        while (heard.inTheSink == 0) std::this_thread::yield();
        std::vector<std::thread> others;
        for (int t = 0; t < kOthers; ++t) {
          others.emplace_back([t] {
            consoleLine("other " + std::to_string(t) + " a");
            consoleLine("other " + std::to_string(t) + " b");
            ++othersReturned;
          });
        }
        for (auto& other : others) other.join();
        first.join();
        const auto lines = heard.seen();
        if (lines.size() != 1 + 2 * kOthers || lines.front() != "first") return 3;
        for (int t = 0; t < kOthers; ++t) {
          const auto a = std::find(lines.begin(), lines.end(), "other " + std::to_string(t) + " a");
          const auto b = std::find(lines.begin(), lines.end(), "other " + std::to_string(t) + " b");
          if (a == lines.end() || b == lines.end() || b < a) return 4;
        }
        return heard.mostAtOnce == 1 ? 0 : 5;
      },
      0);
}

// A line the sink prints through the console is queued and handed over after the current one,
// never to the sink from inside itself.
TEST(ConsoleSinkCalls, ALinePrintedFromInsideTheSinkComesAfterItAndIsNotRecursed) {
  Heard heard;
  setConsoleSink([&](std::string_view line) {
    heard.enter();
    if (line == "outer") consoleLine("inner");
    heard.leave(line);
  });
  consoleLine("outer");
  resetConsoleSink();
  EXPECT_EQ(heard.seen(), (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(heard.mostAtOnce, 1);
}

// An exception from the sink never leaves consoleLine, even where a caller cannot let one pass
// (a noexcept function on a worker): the line is dropped, one line on standard error says so, and
// the next line reaches the sink.
TEST(ConsoleSinkCalls, AnExceptionFromTheSinkIsDroppedWithOneLineOnStandardError) {
  expectChildEndsWith(
      [] {
        std::FILE* errors = std::tmpfile();
        if (errors == nullptr || dup2(fileno(errors), STDERR_FILENO) < 0) return 2;
        static std::vector<std::string> lines;
        setConsoleSink([](std::string_view line) {
          if (line == "first") throw std::runtime_error("the host's log is closed");
          lines.emplace_back(line);
        });
        auto printWhereNoExceptionMayPass = []() noexcept { consoleLine("first"); };
        std::thread(printWhereNoExceptionMayPass).join();
        consoleLine("second");
        if (lines != std::vector<std::string>{"second"}) return 3;
        std::ifstream written("/proc/self/fd/" + std::to_string(STDERR_FILENO));
        std::vector<std::string> errorLines;
        for (std::string line; std::getline(written, line);) errorLines.push_back(line);
        if (errorLines.size() != 1 || errorLines[0].find("the host's log is closed") == std::string::npos) return 4;
        return 0;
      },
      0);
}

// Where the line that makes the sink end the process comes from.
enum class ExitingLineFrom { mainThread, hostThread };

// A sink that ends the process with exit(7) while a host thread prints, and a static object's
// destructor that stops and joins that thread: the host thread's lines are queued, not kept waiting
// for the exiting sink call, so the join ends and the process ends with the sink's status. The
// host thread begins to print once the sink has been called, and the sink calls exit once it has.
class ASinkThatEndsTheProcess : public ::testing::TestWithParam<ExitingLineFrom> {};

TEST_P(ASinkThatEndsTheProcess, EndsItWithItsStatusWhileAHostThreadThatAStaticObjectJoinsPrints) {
  const ExitingLineFrom from = GetParam();
  expectChildEndsWith(
      [from]() -> int {
        static std::atomic<bool> mayPrint{false};
        static std::atomic<bool> stop{false};
        static std::atomic<int> linesBegun{0};
        struct PrintingThread {
          std::thread thread{[] {
            while (!mayPrint) std::this_thread::yield();
            while (!stop) {
              ++linesBegun;
              consoleLine("a line of the host's worker");
            }
          }};
          ~PrintingThread() {
            stop = true;
            mayPrint = true;
            thread.join();
          }
        };
        static PrintingThread printing;
        setConsoleSink([](std::string_view line) {
          if (line != "the end") return;
          mayPrint = true;
          while (linesBegun == 0) std::this_thread::yield();
          std::exit(7);
        });
        if (from == ExitingLineFrom::mainThread) {
          consoleLine("the end");
        } else {
          std::thread([] { consoleLine("the end"); }).detach();
        }
        for (;;) pause();
      },
      7);
}

INSTANTIATE_TEST_SUITE_P(ConsoleSinkCalls, ASinkThatEndsTheProcess,
                         ::testing::Values(ExitingLineFrom::mainThread, ExitingLineFrom::hostThread),
                         [](const auto& info) {
                           return info.param == ExitingLineFrom::mainThread ? "FromTheMainThread" : "FromAHostThread";
                         });

// While another thread's end waits for the runtime's set-up (work that registers exit handlers),
// a line of a third thread reaches the sink at once: lines never wait for ends of threads, nor for
// the set-up.
TEST(ConsoleSinkCalls, ALineReachesTheSinkAtOnceWhileAnotherThreadsEndWaits) {
  expectChildEndsWith(
      [] {
        static std::atomic<bool> heard{false};
        setConsoleSink([](std::string_view) { heard = true; });
        static std::atomic<bool> setUpMayEnd{false};
        static std::atomic<bool> settingUp{false};
        std::thread setUp([] {
          const ExitHold hold = ExitHold::forExitHandlerSetUp();
          settingUp = true;
          while (!setUpMayEnd) std::this_thread::yield();
        });
        while (!settingUp) std::this_thread::yield();
        std::thread ending([] { ExitHold::waitWhenThisThreadEnds(); });
        while (ExitHold::endsWaiting() == 0) std::this_thread::yield();
        std::thread([] { consoleLine("the process goes on"); }).detach();
        while (!heard) std::this_thread::yield();
        setUpMayEnd = true;
        setUp.join();
        ending.join();
        return 0;
      },
      0);
}

}  // namespace
}  // namespace dobrelant::foundation
