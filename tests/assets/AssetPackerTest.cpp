// The asset packer as a person first runs it: asking it how it is used.
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"

namespace {

// Runs the packer; `streams` "2>&1" for both of its streams, "2>/dev/null" for standard output alone.
int packer(const std::string& arguments, const char* streams, std::string* printed) {
  return dobrelant::testing::runCommand(std::string("{ '") + DOBRELANT_ASSET_PACKER + "' " + arguments + " " + streams + "; }",
                                        printed);
}

TEST(AssetPacker, HelpPrintsTheUsageOnStandardOutputAndSucceeds) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    std::string out;
    EXPECT_EQ(packer(help, "2>/dev/null", &out), 0);
    EXPECT_NE(out.find("usage:"), std::string::npos) << out;
    EXPECT_NE(out.find("DOBRELANT_ASSET_KEY"), std::string::npos) << "the key it packs under is named\n" << out;
  }
}

TEST(AssetPacker, WrongArgumentsPrintTheUsageOnStandardErrorAndFail) {
  for (const char* arguments : {"", "only-one", "one two three"}) {
    SCOPED_TRACE(arguments);
    std::string out, both;
    EXPECT_EQ(packer(arguments, "2>/dev/null", &out), 2);
    EXPECT_EQ(out, "");
    packer(arguments, "2>&1", &both);
    EXPECT_NE(both.find("usage:"), std::string::npos) << both;
  }
}

}  // namespace
