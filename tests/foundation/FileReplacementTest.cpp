/*
 * Tests writeFileReplacing, which writes the given bytes to a path and returns std::nullopt on
 * success or an error value otherwise. Each test works in a fresh TempDir. It checks the target's
 * contents, and it uses folderEntries to check that the folder holds only the names expected. That
 * way no temporary file survives success, failure, two writers racing, or a writer killed partway
 * through. Other tests check that the replaced file's permission bits are kept, that symbolic
 * links are followed, and that names and paths at the system's limits still work.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/foundation/FileReplacement.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempDir.h"

namespace dobrelant::foundation {
namespace {

namespace fs = std::filesystem;

// Reads the file whole in binary mode, so its bytes come back unchanged.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The span only views the string's bytes, so the string must outlive it; here each string is a
// temporary that lasts to the end of the call's full expression.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileReplacement, ReplacesTheFileWholeAndLeavesNothingElse) {
  testing::TempDir dir;
  const fs::path page = dir / "page.JPEG";
  ASSERT_EQ(writeFileReplacing(page, bytesOf("first")), std::nullopt);
  ASSERT_EQ(writeFileReplacing(page, bytesOf("second version")), std::nullopt);
  EXPECT_EQ(readText(page), "second version");
  EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{"page.JPEG"});
}

TEST(FileReplacement, FailuresLeaveTheOldFileAndNoTemporary) {
  testing::TempDir dir;
  fs::create_directory(dir / "folder");
  // Three targets that cannot be written as files: a path under a folder that does not exist, an
  // existing folder, and an empty path.
  const auto failures = {dir / "missing" / "p.JPEG", dir / "folder", fs::path()};
  for (const auto& target : failures) {
    const auto error = writeFileReplacing(target, bytesOf("data"));
    EXPECT_TRUE(error.has_value()) << target;
  }
  // Only the folder made above remains, and the next line checks that the folder target got
  // nothing inside it, so no failed write left a temporary behind.
  EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(FileReplacement, ConcurrentWritersNeverProduceAMixedFile) {
  testing::TempDir dir;
  const fs::path page = dir / "page.JPEG";
  // The two contents differ in length as well as in bytes, so a file mixing both writers matches
  // neither string.
  const std::string a(100000, 'a');
  const std::string b(150000, 'b');
  std::thread first([&] {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(writeFileReplacing(page, bytesOf(a)), std::nullopt);
  });
  std::thread second([&] {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(writeFileReplacing(page, bytesOf(b)), std::nullopt);
  });
  first.join();
  second.join();
  const std::string result = readText(page);
  // Whichever writer replaced the file last wins; any other content would mean the writes
  // interleaved.
  EXPECT_TRUE(result == a || result == b);
  EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{"page.JPEG"});
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Masks off the file-type bits and keeps the permission, set-id and sticky bits; if stat fails,
  // info stays zeroed and this gives 0.
  return info.st_mode & 07777;
}

TEST(FileReplacement, KeepsTheModeOfTheFileItReplaces) {
  testing::TempDir dir;
  const fs::path page = dir / "page.JPEG";
  ASSERT_EQ(writeFileReplacing(page, bytesOf("first")), std::nullopt);
  // The mode is changed between the two writes, so the check passes only if the second write
  // carries the mode over to the new file.
  ASSERT_EQ(::chmod(page.c_str(), 0600), 0);
  ASSERT_EQ(writeFileReplacing(page, bytesOf("second")), std::nullopt);
  EXPECT_EQ(modeOf(page), 0600u);
  EXPECT_EQ(readText(page), "second");
}

TEST(FileReplacement, WritesThroughSymbolicLinksToTheFileTheyName) {
  testing::TempDir dir;
  fs::create_directory(dir / "pages");
  const fs::path page = dir / "pages" / "page.JPEG";
  ASSERT_EQ(writeFileReplacing(page, bytesOf("first")), std::nullopt);
  // relative.JPEG names its target relative to its own folder, while chained.JPEG names
  // relative.JPEG by an absolute path, so the write must follow two links of different kinds.
  fs::create_symlink("pages/page.JPEG", dir / "relative.JPEG");
  fs::create_symlink(dir / "relative.JPEG", dir / "chained.JPEG");

  ASSERT_EQ(writeFileReplacing(dir / "chained.JPEG", bytesOf("through two links")), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "chained.JPEG"));
  EXPECT_TRUE(fs::is_symlink(dir / "relative.JPEG"));
  EXPECT_EQ(readText(page), "through two links");
  // The new file was made beside the real file in pages, not beside either link, and nothing else
  // is left there.
  EXPECT_EQ(testing::folderEntries(dir / "pages"), std::vector<std::string>{"page.JPEG"});
}

TEST(FileReplacement, RefusesLinkLoopsAndFilesThatAreNotRegular) {
  testing::TempDir dir;
  // a and b point at each other, so resolving either one never reaches a file.
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"a", "fifo"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(writeFileReplacing(dir / name, bytesOf("data")).has_value());
  }
  // The FIFO was refused, not replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_EQ(testing::folderEntries(dir.path()), (std::vector<std::string>{"a", "b", "fifo"}));
}

// The temporary file beside the target must fit in the folder whenever the target's name does.
TEST(FileReplacement, WritesATargetWhoseNameIsAsLongAsTheFolderAllows) {
  testing::TempDir dir;
  std::string accented;
  while (accented.size() < 254) accented += "\xC3\xA9";
  // Lengths up to 255 bytes, the usual name limit on Linux file systems, so a temporary name made
  // by adding to the target's name would not fit; the accented name is 254 bytes of two-byte
  // characters.
  const std::string names[] = {std::string(236, 'p'), std::string(250, 'p'), std::string(255, 'p'), accented};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_EQ(writeFileReplacing(dir / name, bytesOf("first")), std::nullopt);
    ASSERT_EQ(writeFileReplacing(dir / name, bytesOf("second")), std::nullopt);
    EXPECT_EQ(readText(dir / name), "second");
    EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{name});
    // Removing each name keeps the single-entry check true for the next case.
    fs::remove(dir / name);
  }
}

// A target whose path is as long as the system takes: the new file beside it has a longer name, so
// it is named relative to the folder, never by a path longer than the target's.
TEST(FileReplacement, WritesATargetWhosePathIsAsLongAsTheSystemTakes) {
  testing::TempDir dir;
  fs::path folder = dir.path();
  const std::string name = "page.JPEG";
  // Adds folders of at most 200 bytes until the folder, a slash and the name come to exactly
  // PATH_MAX - 1 bytes, the longest path that fits with its terminating NUL; room is sized so that
  // the last folder makes the total exact.
  while (folder.string().size() + 1 + name.size() < PATH_MAX - 1) {
    const std::size_t room = PATH_MAX - 1 - folder.string().size() - 1 - name.size() - 1;
    folder /= std::string(std::min<std::size_t>(room, 200), 'd');
  }
  fs::create_directories(folder);
  const fs::path page = folder / name;
  ASSERT_EQ(page.string().size(), static_cast<std::size_t>(PATH_MAX - 1));
  ASSERT_EQ(writeFileReplacing(page, bytesOf("first")), std::nullopt);
  ASSERT_EQ(writeFileReplacing(page, bytesOf("second")), std::nullopt);
  EXPECT_EQ(readText(page), "second");
  EXPECT_EQ(testing::folderEntries(folder), std::vector<std::string>{name});
}

// The file-size limit kills the writer in the middle of its write, as a crash would.
TEST(FileReplacement, AWriterKilledWhileWritingLeavesTheOldFileAndNothingElse) {
  testing::TempDir dir;
  const fs::path page = dir / "page.JPEG";
  ASSERT_EQ(writeFileReplacing(page, bytesOf("good page")), std::nullopt);
  const std::string large(1 << 20, 'x');
  // The limit is set inside the death test's child, so the parent's own writes stay unlimited.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        (void)writeFileReplacing(page, bytesOf(large));
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  // Checked in the parent after the child was killed partway through its 1 MiB write, which runs
  // past the 64 KiB limit.
  EXPECT_EQ(readText(page), "good page");
  EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{"page.JPEG"});
}

}  // namespace
}  // namespace dobrelant::foundation
