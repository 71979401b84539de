#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "native/util/file_utils.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace dobrelant::testing;
namespace fs = std::filesystem;

void writeBytes(const fs::path& path, size_t count, char fill) {
  std::ofstream(path, std::ios::binary) << std::string(count, fill);
}

struct Text {
  char* text;
  ~Text() { free(text); }
};

bool runningAsRoot() { return geteuid() == 0; }

TEST(DirectoryCanRwd, AcceptsAWritableFolderAndLeavesNothingBehind) {
  TempDir dir;
  EXPECT_EQ(directory_can_rwd(dir.path().c_str()), 1);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(DirectoryCanRwd, RefusesMissingTooLongAndNullFolders) {
  TempDir dir;
  EXPECT_EQ(directory_can_rwd((dir / "missing").c_str()), 0);
  EXPECT_EQ(directory_can_rwd(nullptr), 0);
  const std::string longPath = dir.path().string() + "/" + std::string(1002 - dir.path().string().size() - 1, 'x');
  ASSERT_EQ(longPath.size(), 1002U);
  EXPECT_EQ(directory_can_rwd(longPath.c_str()), 0);
}

TEST(DirectoryCanRwd, RefusesAReadOnlyFolder) {
  if (runningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(directory_can_rwd(dir.path().c_str()), 0);
  fs::permissions(dir.path(), fs::perms::owner_all);
}

TEST(DirectoryCanRwd, DoesNotWriteThroughAPlantedLink) {
  TempDir dir;
  const fs::path target = dir / "target.txt";
  writeBytes(target, 5, 't');
  fs::create_symlink(target, dir / "_i_m_a_g_e_h_l_p.tst");
  EXPECT_EQ(directory_can_rwd(dir.path().c_str()), 1);
  EXPECT_EQ(fs::file_size(target), 5U);
  EXPECT_TRUE(fs::is_symlink(dir / "_i_m_a_g_e_h_l_p.tst"));
}

TEST(DirectoryCanRwd, ProbesOfOneFolderFromManyThreadsAllSucceed) {
  TempDir dir;
  constexpr int kThreads = 8;
  constexpr int kProbesEach = 40;
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kProbesEach; ++i) {
        if (directory_can_rwd(dir.path().c_str()) != 1) ++refused;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(JoinPathname, JoinsWithTheSeparatorOrGivesNothing) {
  Text two{join_pathname("a", "b", '/')};
  ASSERT_NE(two.text, nullptr);
  EXPECT_STREQ(two.text, "a/b");
  Text three{join_pathname_two("a", "b", "c", '\\')};
  ASSERT_NE(three.text, nullptr);
  EXPECT_STREQ(three.text, "a\\b\\c");
  EXPECT_EQ(join_pathname(nullptr, "b", '/'), nullptr);
  EXPECT_EQ(join_pathname_two("a", nullptr, "c", '/'), nullptr);
}

TEST(CopyFile, KeepsAnExistingFileWithoutOverwriteAndTruncatesWithIt) {
  TempDir dir;
  const fs::path source = dir / "source", destination = dir / "destination";
  writeBytes(source, 10, 's');
  writeBytes(destination, 100, 'd');
  EXPECT_EQ(copy_file(source.c_str(), destination.c_str(), 0), 0);
  EXPECT_EQ(fs::file_size(destination), 100U);
  EXPECT_EQ(copy_file(source.c_str(), destination.c_str(), 1), 1);
  EXPECT_EQ(fs::file_size(destination), 10U);
  EXPECT_EQ(copy_file((dir / "missing").c_str(), (dir / "other").c_str(), 1), 0);
  EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST(CopyFile, CopiesLargeFilesWhole) {
  TempDir dir;
  writeBytes(dir / "big", 100000, 'b');
  ASSERT_EQ(copy_file((dir / "big").c_str(), (dir / "copy").c_str(), 0), 1);
  EXPECT_EQ(get_disk_file_size((dir / "copy").c_str()), 100000);
}

// Every way of naming the source as its own destination: the copy would empty the file it reads.
TEST(CopyFile, RefusesToCopyAFileOntoItselfAndLeavesItWhole) {
  TempDir dir;
  const fs::path source = dir / "source";
  writeBytes(source, 100, 's');
  fs::create_hard_link(source, dir / "hard");
  fs::create_symlink(source, dir / "soft");
  fs::create_directory(dir / "sub");
  struct Case {
    const char* name;
    fs::path destination;
  };
  const Case cases[] = {{"the same name", source},
                        {"another spelling", dir / "sub" / ".." / "source"},
                        {"a hard link", dir / "hard"},
                        {"a symbolic link", dir / "soft"}};
  for (const Case& c : cases) {
    for (const int overwrite : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwriting" : ""));
      EXPECT_EQ(copy_file(source.c_str(), c.destination.c_str(), overwrite), 0);
      EXPECT_EQ(fs::file_size(source), 100U);
    }
  }
  // Copied from the link's side the file is the same one too.
  EXPECT_EQ(copy_file((dir / "hard").c_str(), source.c_str(), 1), 0);
  EXPECT_EQ(fs::file_size(source), 100U);
}

TEST(CopyFile, RefusesASourceThatIsNoRegularFileAndLeavesTheDestinationAlone) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"folder", "fifo"}) {
    SCOPED_TRACE(name);
    writeBytes(dir / "destination", 100, 'd');
    EXPECT_EQ(copy_file((dir / name).c_str(), (dir / "destination").c_str(), 1), 0);
    EXPECT_EQ(fs::file_size(dir / "destination"), 100U);
    EXPECT_EQ(copy_file((dir / name).c_str(), (dir / "fresh").c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(dir / "fresh"));
  }
}

// Opening a FIFO for writing waits for a reader; the copy must refuse it at once instead.
TEST(CopyFile, RefusesADestinationThatIsAFifoOrALinkToOneWithoutWaiting) {
  TempDir dir;
  writeBytes(dir / "source", 10, 's');
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo", dir / "link");
  for (const char* name : {"fifo", "link"}) {
    for (const int overwrite : {0, 1}) {
      SCOPED_TRACE(std::string(name) + (overwrite ? ", overwriting" : ""));
      const std::string source = (dir / "source").string(), destination = (dir / name).string();
      const ChildOutcome outcome = runBoundedChild(
          [&] { return copy_file(source.c_str(), destination.c_str(), overwrite); }, hangBound(),
          256u << 20);
      EXPECT_TRUE(outcome.exitedWith(0)) << describe(outcome);
      EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    }
  }
}

// The copy is written beside the destination and takes its place only when whole, so a disk that
// fills up halfway leaves the old file as it was.
TEST(CopyFile, AnOverwriteThatRunsOutOfRoomKeepsTheOldFileAndAnswersFalse) {
  TempDir sources;
  writeBytes(sources / "large", 300000, 'l');
  writeBytes(sources / "small", 1000, 's');
  SmallFilesystem full(200000);
  writeBytes(full / "destination", 100, 'd');
  EXPECT_EQ(copy_file((sources / "large").c_str(), (full / "destination").c_str(), 1), 0);
  EXPECT_EQ(fs::file_size(full / "destination"), 100U);
  EXPECT_EQ(folderEntries(full.path()), std::vector<std::string>{"destination"});
  // A copy that fits still replaces it.
  EXPECT_EQ(copy_file((sources / "small").c_str(), (full / "destination").c_str(), 1), 1);
  EXPECT_EQ(fs::file_size(full / "destination"), 1000U);
  EXPECT_EQ(folderEntries(full.path()), std::vector<std::string>{"destination"});
}

TEST(CopyFile, AnOverwriteReplacesTheFileALinkNamesAndKeepsItsMode) {
  TempDir dir;
  writeBytes(dir / "source", 10, 's');
  writeBytes(dir / "old", 100, 'd');
  ASSERT_EQ(chmod((dir / "old").c_str(), 0640), 0);
  fs::create_symlink("old", dir / "link");
  EXPECT_EQ(copy_file((dir / "source").c_str(), (dir / "link").c_str(), 1), 1);
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(fs::file_size(dir / "old"), 10U);
  struct stat info {};
  ASSERT_EQ(stat((dir / "old").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640U);
}

TEST(FileStreams, CopyDataReadsToTheEnd) {
  TempDir dir;
  writeBytes(dir / "in", 9000, 'x');
  FILE* in = file_open((dir / "in").c_str(), "rb");
  FILE* out = file_open((dir / "out").c_str(), "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(file_copy_data(in, out), 9000);
  EXPECT_EQ(file_tell_position(in), 9000);
  char byte;
  EXPECT_EQ(file_read_into_buffer(in, &byte, 1), 0);
  EXPECT_EQ(file_close(in), 0);
  EXPECT_EQ(file_close(out), 0);
  EXPECT_EQ(file_close(nullptr), 0);
  EXPECT_EQ(get_disk_file_size((dir / "out").c_str()), 9000);
}

TEST(Folders, SizeEmptinessRemovalAndNames) {
  TempDir dir;
  EXPECT_EQ(get_disk_file_size((dir / "missing").c_str()), -1);
  const fs::path folder = dir / "folder";
  EXPECT_EQ(create_directory(folder.c_str()), 1);
  EXPECT_EQ(is_valid_directory(folder.c_str()), 1);
  EXPECT_EQ(is_valid_directory(nullptr), 0);
  EXPECT_EQ(directory_is_empty(folder.c_str()), 1);
  EXPECT_EQ(remove_files_in_directory(folder.c_str()), 1);
  writeBytes(folder / "a", 1, 'a');
  writeBytes(folder / "b", 1, 'b');
  EXPECT_EQ(directory_is_empty(folder.c_str()), 0);
  EXPECT_EQ(remove_files_in_directory(folder.c_str()), 1);
  EXPECT_EQ(directory_is_empty(folder.c_str()), 1);
  EXPECT_EQ(remove_files_in_directory((dir / "missing").c_str()), -1);
  EXPECT_EQ(remove_files_in_directory(std::string(1022, 'x').c_str()), 0);
  EXPECT_EQ(rename_folder(folder.c_str(), (dir / "renamed").c_str()), 1);
  EXPECT_EQ(rename_folder(nullptr, folder.c_str()), 0);
  EXPECT_EQ(remove_directory((dir / "renamed").c_str()), 1);
  writeBytes(dir / "f", 1, 'f');
  EXPECT_EQ(rename_file((dir / "f").c_str(), (dir / "g").c_str()), 1);
  EXPECT_EQ(delete_file((dir / "g").c_str()), 1);
  EXPECT_EQ(delete_file((dir / "g").c_str()), 0);
  Text name{get_filename_from_pathname("/some/folder/page.JPEG")};
  ASSERT_NE(name.text, nullptr);
  EXPECT_STREQ(name.text, "page.JPEG");
  EXPECT_EQ(get_filename_from_pathname(nullptr), nullptr);
}

}  // namespace
