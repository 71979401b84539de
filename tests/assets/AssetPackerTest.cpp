// The asset packer as a person first runs it: asking it how it is used.
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace {

using dobrelant::testing::runCommand;

TEST(AssetPacker, HelpPrintsTheUsageOnStandardOutputAndSucceeds) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    std::string out;
    EXPECT_EQ(runCommand(std::string("'") + DOBRELANT_ASSET_PACKER + "' " + help + " 2>/dev/null", &out), 0);
    EXPECT_NE(out.find("usage:"), std::string::npos) << out;
    EXPECT_NE(out.find("DOBRELANT_ASSET_KEY"), std::string::npos) << "the key it packs under is named\n" << out;
  }
}

TEST(AssetPacker, WrongArgumentsPrintTheUsageOnStandardErrorAndFail) {
  for (const char* arguments : {"", "only-one", "--help extra"}) {
    SCOPED_TRACE(arguments);
    std::string out, both;
    EXPECT_NE(runCommand(std::string("'") + DOBRELANT_ASSET_PACKER + "' " + arguments + " 2>/dev/null", &out), 0);
    EXPECT_EQ(out, "");
    runCommand(std::string("'") + DOBRELANT_ASSET_PACKER + "' " + arguments + " 2>&1", &both);
    EXPECT_NE(both.find("usage:"), std::string::npos) << both;
  }
}

}  // namespace
