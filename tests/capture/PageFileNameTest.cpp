/*
 * Tests claimPageFile, which creates a new page file in a folder for a given count of seconds and
 * returns its path, or nothing when the folder cannot take a file. Names that already exist are
 * skipped and never overwritten, and the names it hands out sort in the order they were claimed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "screens/capture/PageFileName.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

using dobrelant::screens::claimPageFile;

namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PageFileName, PagesOfOneSecondGetNamesThatSortInTheirOrderAndNeverReplaceAFile) {
  dobrelant::testing::TempDir folder;
  // The existing _3 file makes the four claims come out as the bare name, _2, _4 and _5, skipping
  // 3.
  std::ofstream(folder / "1700000000_3.JPEG") << "an earlier session's page";
  std::vector<std::string> claimed;
  for (int i = 0; i < 4; ++i) {
    const auto path = claimPageFile(folder.path(), 1700000000);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), folder.path());
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
    claimed.push_back(path->filename().string());
  }
  EXPECT_EQ(claimed, (std::vector<std::string>{"1700000000.JPEG", "1700000000_2.JPEG", "1700000000_4.JPEG",
                                               "1700000000_5.JPEG"}));
  // The skipped file keeps its earlier contents, so no claim wrote over it.
  EXPECT_EQ(readAll(folder / "1700000000_3.JPEG"), "an earlier session's page");

  auto later = claimPageFile(folder.path(), 1700000001);
  ASSERT_TRUE(later);
  claimed.push_back(later->filename().string());
  // Claim order equals sort order because '.' sorts before '_', putting 1700000000.JPEG before
  // 1700000000_2.JPEG, and 1700000001.JPEG differs first at its last digit, putting it after all
  // of them.
  auto sorted = claimed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, claimed);
}

TEST(PageFileName, AFolderThatCannotTakeAFileGivesNothing) {
  dobrelant::testing::TempDir folder;
  // A missing folder and a path that is a plain file both give an empty result.
  EXPECT_FALSE(claimPageFile(folder / "missing", 1700000000));
  std::ofstream(folder / "plain-file") << "x";
  EXPECT_FALSE(claimPageFile(folder / "plain-file", 1700000000));
  // Neither failed claim left a file behind in the temp folder.
  EXPECT_TRUE(dobrelant::testing::folderEntries(folder.path()) == std::vector<std::string>{"plain-file"});
}

}  // namespace
