#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/FileReplacement.h"
#include "tests/support/TempDir.h"

namespace {

std::mutex flushedLock;
std::vector<dobrelant::foundation::FileIdentity> flushed;

}  // namespace

// Every flush of this test program passes here on its way to the system, so the test can see which
// files reached the disk; nothing else changes.
extern "C" int fsync(int fd) {
  if (const auto identity = dobrelant::foundation::fileIdentity(fd)) {
    std::lock_guard lock(flushedLock);
    flushed.push_back(*identity);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace dobrelant::foundation {
namespace {

bool wasFlushed(const std::filesystem::path& path) {
  const auto identity = fileIdentity(path.string());
  std::lock_guard lock(flushedLock);
  return identity && std::find(flushed.begin(), flushed.end(), *identity) != flushed.end();
}

// Without the folder on disk, a crash after the rename can bring back the old file or leave none.
TEST(FileReplacementDurability, AReplacementReportedAsDoneHasFlushedBothTheFileAndItsFolder) {
  testing::TempDir dir;
  const std::string text = "page";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  ASSERT_EQ(writeFileReplacing(dir / "page.JPEG", bytes), std::nullopt);
  EXPECT_TRUE(wasFlushed(dir / "page.JPEG"));
  EXPECT_TRUE(wasFlushed(dir.path()));
}

}  // namespace
}  // namespace dobrelant::foundation
