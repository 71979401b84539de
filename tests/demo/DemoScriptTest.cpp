// scripts/demo.sh as a person runs it from any folder, in a copy of the repository whose set-up,
// build and demo program are stand-ins: the stand-in demo makes the folder its last argument names,
// as the real one makes its output folder, and notes where it ran. So the script's own rules run in a moment.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/demo/RefusedArguments.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::testing::runCommand;

void writeScript(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(file, fs::perms::owner_all);
}

class DemoScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(caller);
    fs::create_directories(repository / "scripts");
    fs::copy_file(DOBRELANT_DEMO_SCRIPT, repository / "scripts" / "demo.sh");
    writeScript(repository / "scripts" / "setup.sh", "pwd >> '" + (folder.path() / "set-up").string() + "'");
    writeScript(repository / "scripts" / "build.sh", "pwd >> '" + (folder.path() / "built").string() + "'");
    writeScript(repository / "build" / "release" / "examples" / "demo_host" / "dobrelant_demo",
                "for last in \"$@\"; do :; done\nmkdir -p \"$last\"\n"
                "pwd >> '" + (folder.path() / "demo ran").string() + "'");
  }

  // Runs the script from the caller's folder by a relative path, as "../repository/scripts/demo.sh".
  int run(const std::string& arguments, std::string* console) {
    // A demo that runs after all writes to a documents folder of the test's own.
    return runCommand("cd '" + caller.string() + "' && DOBRELANT_DOCUMENTS_DIR='" + (folder / "documents").string() +
                          "' bash ../repository/scripts/demo.sh " + arguments,
                      console);
  }

  dobrelant::testing::TempDir folder;
  const fs::path caller = folder.path() / "caller";
  const fs::path repository = folder.path() / "repository";
};

TEST_F(DemoScript, ARelativeOutputFolderIsTakenFromTheFolderTheCommandRunsIn) {
  std::string console;
  ASSERT_EQ(run("--pages 2 relout/nested", &console), 0) << console;
  EXPECT_TRUE(fs::is_directory(caller / "relout" / "nested"));
  EXPECT_FALSE(fs::exists(repository / "relout")) << "not the repository's folder";
  // The set-up and build still run in the repository.
  std::string setUp, built;
  std::getline(std::ifstream(folder.path() / "set-up"), setUp);
  std::getline(std::ifstream(folder.path() / "built"), built);
  EXPECT_EQ(fs::path(setUp), repository);
  EXPECT_EQ(fs::path(built), repository);
}

TEST_F(DemoScript, HelpPrintsTheUsageAtOnceAndSucceeds) {
  std::string console;
  ASSERT_EQ(run("--help", &console), 0) << console;
  EXPECT_EQ(console.rfind("usage: scripts/demo.sh [--pages N] [output folder [photo folder]]\n", 0), 0u) << console;
  EXPECT_NE(console.find("photo folder   the photos"), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(folder.path() / "set-up")) << "no set-up, build or run for the usage";
  EXPECT_FALSE(fs::exists(folder.path() / "demo ran"));
}

// The set-up and build take minutes on a fresh machine: arguments the demo cannot take are
// refused before them, in the demo's own words, with the usage.
TEST_F(DemoScript, RefusesArgumentsTheDemoCannotTakeBeforeSettingUp) {
  for (const auto& c : demo_test::kRefusedArguments) {
    SCOPED_TRACE(c.arguments);
    std::string console;
    EXPECT_EQ(run(c.arguments, &console), 2) << console;
    EXPECT_EQ(console.rfind(std::string("scripts/demo.sh: ") + c.says, 0), 0u) << console;
    EXPECT_NE(console.find("usage: scripts/demo.sh [--pages N]"), std::string::npos) << console;
  }
  std::string console;
  EXPECT_EQ(run("out missing-photos", &console), 2) << console;
  EXPECT_EQ(console.rfind("scripts/demo.sh: the photo folder missing-photos does not exist\n", 0), 0u) << console;
  EXPECT_FALSE(fs::exists(folder.path() / "set-up")) << "no set-up, build or run for arguments it refuses";
  EXPECT_FALSE(fs::exists(folder.path() / "built"));
  EXPECT_FALSE(fs::exists(folder.path() / "demo ran"));
}

// What the demo itself says, run by the script, names the script a person typed, not the program
// in the build tree.
TEST_F(DemoScript, TheDemoNamesTheScriptInWhatItSays) {
  const fs::path program = repository / "build" / "release" / "examples" / "demo_host" / "dobrelant_demo";
  fs::remove(program);
  fs::create_symlink(DOBRELANT_DEMO_PROGRAM, program);
  fs::create_directories(caller / "photos");
  std::string console;
  EXPECT_EQ(run("out photos", &console), 2) << console;
  EXPECT_NE(console.find("scripts/demo.sh: the photo folder photos holds 0 JPEG or PNG files"), std::string::npos)
      << console;
  EXPECT_EQ(console.find("dobrelant_demo"), std::string::npos) << console;
}

}  // namespace
