#include "platform/foundation/RegularFileReader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

namespace dobrelant::foundation {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> patterned(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  return bytes;
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(RegularFileReader, ReadsEveryByteOfFilesUpToTheLimit) {
  testing::TempDir folder;
  struct Case {
    std::size_t size, limit;
  };
  const Case cases[] = {{0, 0}, {0, 10}, {1, 1}, {4096, 4096}, {(std::size_t{1} << 20) + 3, std::size_t{8} << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const auto bytes = patterned(c.size);
    writeFile(folder / "file", bytes);
    const auto read = readRegularFile(folder / "file", c.limit);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(read)) << std::get<PlatformError>(read).description;
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(read), bytes);
  }
}

TEST(RegularFileReader, RefusesAFileOverTheLimitAsTooLarge) {
  testing::TempDir folder;
  writeFile(folder / "file", patterned(4097));
  const auto read = readRegularFile(folder / "file", 4096);
  ASSERT_TRUE(std::holds_alternative<PlatformError>(read));
  EXPECT_EQ(std::get<PlatformError>(read).code, EFBIG);
  EXPECT_EQ(std::get<PlatformError>(read).description, "File too large");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceCanBeLimited = false;  // the sanitizers reserve terabytes for themselves
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// How much address space this process has mapped.
std::size_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A file is read into a buffer of its own size: with room for little more than the file, it is
// read; with room for half of it, the read fails with ENOMEM instead of throwing. Each read runs
// in a child whose address space is limited to what it has plus that room.
TEST(RegularFileReader, NeedsNoMoreMemoryThanTheFileAndReportsTooLittleAsAnError) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the address space cannot be limited under a sanitizer";
  constexpr std::size_t kFileSize = std::size_t{64} << 20;
  testing::TempDir folder;
  writeFile(folder / "sparse", {});
  fs::resize_file(folder / "sparse", kFileSize);
  struct Case {
    const char* name;
    std::size_t room;
    int expected;  // 0: read whole; else the error's code
  };
  const Case cases[] = {{"room for the file and a little", kFileSize + kFileSize / 4, 0},
                        {"room for half the file", kFileSize / 2, ENOMEM}};
  constexpr int kOtherOutcome = 255;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = testing::runBoundedChild(
        [&] {
          const rlimit limit{mappedBytes() + c.room, RLIM_INFINITY};
          if (setrlimit(RLIMIT_AS, &limit) != 0) return kOtherOutcome;
          const auto read = readRegularFile(folder / "sparse", kFileSize);
          if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) {
            return bytes->size() == kFileSize ? 0 : kOtherOutcome;
          }
          return std::get<PlatformError>(read).code;
        },
        testing::hangBound(), std::size_t{1} << 30);
    EXPECT_TRUE(outcome.exitedWith(c.expected)) << testing::describe(outcome);
  }
}

}  // namespace
}  // namespace dobrelant::foundation
