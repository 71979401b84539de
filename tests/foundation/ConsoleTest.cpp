#include "platform/foundation/Console.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ConsoleSink.h"
#include "platform/foundation/HeldConsoleLines.h"

namespace dobrelant::foundation {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override { resetConsoleSink(); }
};

TEST_F(ConsoleTest, PrintsToStandardOutputByDefault) {
  testing::internal::CaptureStdout();
  consoleLine("Images Count = 1");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Images Count = 1\n");
}

TEST_F(ConsoleTest, SendsLinesToTheHostsSinkInsteadOfStandardOutput) {
  std::vector<std::string> lines;
  setConsoleSink([&](std::string_view line) { lines.emplace_back(line); });
  testing::internal::CaptureStdout();
  consoleLine("first");
  consoleLine("second");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ConsoleTest, AnEmptySinkSilencesAndResetRestoresStandardOutput) {
  setConsoleSink({});
  testing::internal::CaptureStdout();
  consoleLine("silenced");
  resetConsoleSink();
  consoleLine("heard");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "heard\n");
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

void collect(const char* line, void* context) { static_cast<std::vector<std::string>*>(context)->emplace_back(line); }

TEST_F(ConsoleTest, CHostsGetTerminatedLinesWithTheirContext) {
  std::vector<std::string> lines;
  Dobrelant_SetConsoleSink(collect, &lines);
  consoleLine(std::string_view("abcdef").substr(0, 3));
  Dobrelant_SetConsoleSink(nullptr, nullptr);
  testing::internal::CaptureStdout();
  consoleLine("silenced");
  Dobrelant_ResetConsoleSink();
  consoleLine("heard");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "heard\n");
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

}  // namespace
}  // namespace dobrelant::foundation
