#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/UnnamedFile.h"
#include "tests/support/FileEvents.h"
#include "tests/support/TempDir.h"

namespace dobrelant::foundation {
namespace {

// A scratch file holds what is written to it, and no name for it ever shows in its folder, so a
// process killed while it holds one leaves nothing behind.
TEST(ScratchFile, HoldsItsBytesWithoutEverHavingAName) {
  testing::TempDir folder;
  const testing::FileEvents namesMade(folder.path(), IN_CREATE);
  ASSERT_TRUE(namesMade.watching());
  const FileDescriptor scratch(openScratchFile(folder.path(), "scratch"));
  ASSERT_TRUE(scratch.valid()) << std::strerror(errno);
  const std::string text = "merged page";
  ASSERT_EQ(::pwrite(scratch.get(), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  std::string back(text.size(), '\0');
  ASSERT_EQ(::pread(scratch.get(), back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
  EXPECT_EQ(back, text);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  EXPECT_EQ(namesMade.count(), 0);
}

TEST(ScratchFile, AMissingFolderGivesNone) {
  testing::TempDir folder;
  errno = 0;
  EXPECT_EQ(openScratchFile(folder / "missing", "scratch"), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace dobrelant::foundation
