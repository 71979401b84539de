#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/foundation/FileReplacement.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempDir.h"

namespace dobrelant::foundation {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
  const auto failures = {dir / "missing" / "p.JPEG", dir / "folder", fs::path()};
  for (const auto& target : failures) {
    const auto error = writeFileReplacing(target, bytesOf("data"));
    EXPECT_TRUE(error.has_value()) << target;
  }
  EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(FileReplacement, ConcurrentWritersNeverProduceAMixedFile) {
  testing::TempDir dir;
  const fs::path page = dir / "page.JPEG";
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
  EXPECT_TRUE(result == a || result == b);
  EXPECT_EQ(testing::folderEntries(dir.path()), std::vector<std::string>{"page.JPEG"});
}

}  // namespace
}  // namespace dobrelant::foundation
