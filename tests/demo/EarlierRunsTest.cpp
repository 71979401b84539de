// A second demo run into the same folder: the earlier run's screenshots go, so the summary's count
// is what the screens folder holds; everything else stays and is counted as left by earlier runs.
#include "examples/demo_host/EarlierRuns.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::testing::folderEntries;

void touch(const fs::path& file) { std::ofstream(file) << "earlier"; }

class EarlierRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(screens); }

  dobrelant::testing::TempDir folder;
  const fs::path output = folder.path() / "output";
  const fs::path screens = output / "screens";
};

// A person's own pictures are named as the demo names its screenshots: only the list tells them apart.
TEST_F(EarlierRunsTest, RemovesOnlyTheScreenshotsAnEarlierRunListed) {
  for (const char* name : {"01-camera-guide.png", "02-review.png", "123-last.png"}) {
    touch(screens / name);
    ASSERT_TRUE(demo::listScreenshot(screens / name));
  }
  for (const char* name : {"01-holiday.png", "2024-taxes.png", "notes.txt"}) touch(screens / name);
  touch(output / "03-outside.png");
  fs::create_directory(screens / "04-folder.png");
  // Entries the demo never writes: outside the folder, the folder itself, a folder in it, the list.
  std::ofstream(screens / demo::kScreenshotList, std::ios::app)
      << "../03-outside.png\n" << output.string() << "/03-outside.png\n..\n.\n\n04-folder.png\n"
      << demo::kScreenshotList << "\n02-review.png\n";

  const demo::EarlierRuns earlier(output, screens);
  EXPECT_EQ(earlier.removedScreenshots(), 3u);
  EXPECT_EQ(folderEntries(screens), (std::vector<std::string>{"01-holiday.png", "04-folder.png", "2024-taxes.png", "notes.txt"}))
      << "the list goes with the screenshots it names";
  EXPECT_TRUE(fs::exists(output / "03-outside.png"));
}

TEST_F(EarlierRunsTest, WithoutAListNothingIsRemoved) {
  for (const char* name : {"01-camera-guide.png", "01-holiday.png"}) touch(screens / name);
  const demo::EarlierRuns earlier(output, screens);
  EXPECT_EQ(earlier.removedScreenshots(), 0u);
  EXPECT_EQ(folderEntries(screens), (std::vector<std::string>{"01-camera-guide.png", "01-holiday.png"}));
  EXPECT_EQ(earlier.filesLeft({}), 2u);
}

TEST_F(EarlierRunsTest, CountsTheFilesThisRunDidNotWriteAgain) {
  touch(output / "1797168875.JPEG");  // an earlier run's page
  touch(output / "capture.pdf");      // written again by this run
  touch(output / "capture.tiff");     // its step failed this time: the earlier file is left
  touch(screens / "01-camera.png");
  ASSERT_TRUE(demo::listScreenshot(screens / "01-camera.png"));
  touch(screens / "notes.txt");
  const demo::EarlierRuns earlier(output, screens);

  touch(output / "1797169999.JPEG");
  touch(screens / "01-camera.png");
  EXPECT_EQ(earlier.filesLeft({output / "1797169999.JPEG", output / "capture.pdf", screens / "01-camera.png"}), 3u);
  fs::remove(output / "1797168875.JPEG");
  EXPECT_EQ(earlier.filesLeft({output / "capture.pdf"}), 2u) << "a file that is gone is not left";
}

TEST_F(EarlierRunsTest, AFolderThatDoesNotExistYetHoldsNothingOfEarlierRuns) {
  const demo::EarlierRuns earlier(folder.path() / "new", folder.path() / "new" / "screens");
  EXPECT_EQ(earlier.removedScreenshots(), 0u);
  EXPECT_EQ(earlier.filesLeft({}), 0u);
}

}  // namespace
