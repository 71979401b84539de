/*
 * Tests openRegularFile, which gives a descriptor or -1 with errno set. It tries a regular file, a
 * missing path, a folder, a FIFO, a device and a null path, and checks both whether a descriptor
 * came back and, for each refusal, which errno explains it.
 */
#include "platform/foundation/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "platform/foundation/FileDescriptor.h"
#include "tests/support/TempDir.h"

namespace dobrelant::foundation {
namespace {

// Callers tell a missing page from one that is not a file by the reason the opener gives.
TEST(RegularFile, SaysWhyAPathIsNotOpened) {
  testing::TempDir folder;
  std::ofstream(folder / "page.jpg") << "page";
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    int error;  // 0: opened
  } cases[] = {
      {"a regular file", (folder / "page.jpg").string(), 0},
      {"a missing path", (folder / "missing.jpg").string(), ENOENT},
      {"a folder", folder.path().string(), EISDIR},
      {"a FIFO", (folder / "fifo").string(), EINVAL},
      {"a device", "/dev/null", EINVAL},
  };
  for (const auto& path : cases) {
    SCOPED_TRACE(path.name);
    // errno is cleared so that a value left over from an earlier case cannot pass the check.
    errno = 0;
    const FileDescriptor fd(openRegularFile(path.path.c_str()));
    EXPECT_EQ(fd.valid(), path.error == 0);
    if (path.error != 0) {
      EXPECT_EQ(errno, path.error);
    }
  }
  errno = 0;
  // A null path is refused with EINVAL.
  EXPECT_EQ(openRegularFile(nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace dobrelant::foundation
