#include "platform/foundation/Console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ConsoleSink.h"
#include "platform/foundation/ExitHold.h"
#include "platform/foundation/HeldConsoleLines.h"
#include "tests/support/BoundedChild.h"

namespace dobrelant::foundation {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override { resetConsoleSink(); }
};

TEST_F(ConsoleTest, PrintsToStandardOutputByDefault) {
  ::testing::internal::CaptureStdout();
  consoleLine("Images Count = 1");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Images Count = 1\n");
}

TEST_F(ConsoleTest, SendsLinesToTheHostsSinkInsteadOfStandardOutput) {
  std::vector<std::string> lines;
  setConsoleSink([&](std::string_view line) { lines.emplace_back(line); });
  ::testing::internal::CaptureStdout();
  consoleLine("first");
  consoleLine("second");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ConsoleTest, AnEmptySinkSilencesAndResetRestoresStandardOutput) {
  setConsoleSink({});
  ::testing::internal::CaptureStdout();
  consoleLine("silenced");
  resetConsoleSink();
  consoleLine("heard");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "heard\n");
}

// Lines held back on one thread reach the sink, in order, only when the outermost hold goes;
// another thread's lines go straight through meanwhile.
TEST_F(ConsoleTest, HeldLinesReachTheSinkInOrderWhenTheHoldGoes) {
  std::mutex lock;
  std::vector<std::string> lines;
  setConsoleSink([&](std::string_view line) {
    std::lock_guard guard(lock);
    lines.emplace_back(line);
  });
  auto seen = [&] {
    std::lock_guard guard(lock);
    return lines;
  };
  {
    const HeldConsoleLines outer;
    consoleLine("one");
    {
      const HeldConsoleLines inner;
      consoleLine("two");
    }
    std::thread([] { consoleLine("elsewhere"); }).join();
    consoleLine("three");
    EXPECT_EQ(seen(), (std::vector<std::string>{"elsewhere"}));
  }
  EXPECT_EQ(seen(), (std::vector<std::string>{"elsewhere", "one", "two", "three"}));
}

// A thread that waits for held work when it ends may be ending the process, and lines stop while it
// ends; once it has gone without ending the process, they reach the sink again.
TEST_F(ConsoleTest, LinesReachTheSinkAgainOnceAThreadThatWaitsAtItsEndHasGone) {
  std::vector<std::string> lines;
  setConsoleSink([&](std::string_view line) { lines.emplace_back(line); });
  std::thread([] { ExitHold::waitWhenThisThreadEnds(); }).join();
  consoleLine("the process goes on");
  EXPECT_EQ(lines, (std::vector<std::string>{"the process goes on"}));
}

void collect(const char* line, void* context) { static_cast<std::vector<std::string>*>(context)->emplace_back(line); }

TEST_F(ConsoleTest, CHostsGetTerminatedLinesWithTheirContext) {
  std::vector<std::string> lines;
  Dobrelant_SetConsoleSink(collect, &lines);
  consoleLine(std::string_view("abcdef").substr(0, 3));
  Dobrelant_SetConsoleSink(nullptr, nullptr);
  ::testing::internal::CaptureStdout();
  consoleLine("silenced");
  Dobrelant_ResetConsoleSink();
  consoleLine("heard");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "heard\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"abc"}));
}

TEST_F(ConsoleTest, LinesPrintedWhileTheSinkChangesReachOneOfTheSinksWhole) {
  std::mutex lock;
  std::vector<std::string> lines;
  const ConsoleSink record = [&](std::string_view line) {
    std::lock_guard guard(lock);
    lines.emplace_back(line);
  };
  setConsoleSink(record);
  std::vector<std::thread> printers;
  for (int t = 0; t < 4; ++t) {
    printers.emplace_back([] {
      for (int i = 0; i < 200; ++i) consoleLine("a whole line");
    });
  }
  for (int i = 0; i < 200; ++i) setConsoleSink(i % 2 == 0 ? record : ConsoleSink{});
  for (auto& printer : printers) printer.join();
  for (const auto& line : lines) EXPECT_EQ(line, "a whole line");
}

// Far beyond the exit's own deadline; a child still running then is hung.
constexpr std::chrono::seconds kChildDeadline{60};
constexpr std::size_t kChildMemory = std::size_t{1} << 30;

// A host's sink may end the process itself; called once the process is ending, it would end it a
// second time. The sink of these children tells with status 5 that a line reached it too late.
TEST(ConsoleAtExit, NoLineReachesTheSinkOnceAnExitHandlerHasWaited) {
  const auto outcome = testing::runBoundedChild(
      []() -> int {
        // Registered before the wait, so it runs once the wait has ended.
        std::atexit([] {
          consoleLine("too late");
          _exit(0);
        });
        ExitHold::waitBeforeEarlierExitHandlers();
        setConsoleSink([](std::string_view) { _exit(5); });
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

// The thread that ends the process waits for held work at its end, before any exit handler: no line
// starts to reach the sink meanwhile (the one under way as the wait began may end), neither of
// another thread nor of the held work once it has ended.
TEST(ConsoleAtExit, NoLineStartsReachingTheSinkWhileTheExitingThreadWaits) {
  const auto outcome = testing::runBoundedChild(
      []() -> int {
        std::atexit([] { _exit(0); });  // registered before the wait, so it runs once the wait has ended
        ExitHold::waitBeforeEarlierExitHandlers();
        ExitHold::waitWhenThisThreadEnds();
        static std::atomic<int> linesDuringTheWait{0};
        setConsoleSink([](std::string_view) {
          if (ExitHold::endsWaiting() > 0 && ++linesDuringTheWait > 1) _exit(5);
        });
        static std::atomic<int> started{0};
        std::thread([] {
          {
            const ExitHold held;
            ++started;
            while (ExitHold::endsWaiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          for (;;) consoleLine("held work has ended");
        }).detach();
        std::thread([] {
          ++started;
          for (;;) consoleLine("other work goes on");
        }).detach();
        while (started < 2) std::this_thread::yield();
        std::exit(3);
      },
      kChildDeadline, kChildMemory);
  EXPECT_TRUE(outcome.exitedWith(0)) << testing::describe(outcome);
}

}  // namespace
}  // namespace dobrelant::foundation
