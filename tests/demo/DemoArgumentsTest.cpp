// The demo's arguments: what it says for --help and for arguments it cannot take. Each case ends
// before the demo shows a screen, so the program runs in a moment.
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace {

using dobrelant::testing::runCommand;

// What the demo printed; `streams` "2>&1" for both, "2>/dev/null" for its standard output alone.
std::string demo(const std::string& arguments, const char* streams, int* status) {
  std::string printed;
  *status = runCommand(std::string("{ '") + DOBRELANT_DEMO_PROGRAM + "' " + arguments + " " + streams + "; }", &printed);
  return printed;
}

TEST(DemoArguments, HelpPrintsTheUsageAndSucceeds) {
  for (const char* help : {"--help", "-h", "--pages 3 --help"}) {
    SCOPED_TRACE(help);
    int status = -1;
    const std::string out = demo(help, "2>/dev/null", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("usage:"), std::string::npos) << out;
    EXPECT_NE(out.find("photo folder   the photos"), std::string::npos) << "the photo folder is explained\n" << out;
    EXPECT_EQ(out.find("output folder:"), std::string::npos) << "nothing runs\n" << out;
  }
}

TEST(DemoArguments, AnArgumentItCannotTakeIsNamedWithWhatIsWrong) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  for (const Case c : {Case{"--pages 1", "--pages 1 is out of range: the camera session shows 2 to 8 pages"},
                       Case{"--pages 9", "--pages 9 is out of range: the camera session shows 2 to 8 pages"},
                       Case{"--pages three", "--pages takes a number of pages, 2 to 8, not \"three\""},
                       Case{"--pages", "--pages needs a number of pages, 2 to 8"},
                       Case{"--page 3", "unknown option --page"},
                       Case{"out photos more", "more than two folders"}}) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string console = demo(c.arguments, "2>&1", &status);
    EXPECT_EQ(status, 2) << console;
    EXPECT_NE(console.find(c.says), std::string::npos) << console;
    EXPECT_NE(console.find("usage:"), std::string::npos) << console;
  }
}

}  // namespace
