// The runner's block memory: blocks are aligned, zeroed and keep their contents across a resize, large
// ones ask for huge pages, so that a first run over a large input does not fault its buffers in page
// by page, and released mappings are taken back, within a bound, for the next blocks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>

#include <gtest/gtest.h>

#include "services/inference/tflite/BlockMemory.h"

namespace dobrelant::tflite::testing {
namespace {

struct BlockCase {
  size_t size;
  size_t alignment;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.size << " bytes at " << c.alignment; }

class BlockMemoryTest : public ::testing::TestWithParam<BlockCase> {};

bool isAligned(const void* block, size_t alignment) { return reinterpret_cast<uintptr_t>(block) % alignment == 0; }

bool allZero(const void* block, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps.
std::string mappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') inside = start <= at && at < end;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}

TEST_P(BlockMemoryTest, GivesAnAlignedZeroedBlockThatCanBeFilled) {
  const BlockCase c = GetParam();
  void* block = allocateBlock(c.size, c.alignment);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(isAligned(block, c.alignment));
  EXPECT_TRUE(allZero(block, c.size));
  std::memset(block, 0x5a, c.size);
  freeBlock(block);
}

TEST_P(BlockMemoryTest, KeepsContentsAndAlignmentWhenResized) {
  const BlockCase c = GetParam();
  auto* block = static_cast<unsigned char*>(allocateBlock(c.size, c.alignment));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < c.size; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
  for (const size_t newSize : {c.size * 3 + 5, c.size / 2}) {
    SCOPED_TRACE(newSize);
    auto* moved = static_cast<unsigned char*>(reallocateBlock(block, newSize));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(isAligned(moved, c.alignment));
    const size_t kept = std::min(newSize, c.size);
    size_t wrong = 0;
    for (size_t i = 0; i < kept; ++i) wrong += moved[i] != static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u);
    block = moved;
  }
  freeBlock(block);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockMemoryTest,
                         ::testing::Values(BlockCase{1, 16}, BlockCase{1000, 64}, BlockCase{kHugePageBytes - 64, 64},
                                           BlockCase{kHugePageBytes, 64}, BlockCase{3 * kHugePageBytes + 1, 4096},
                                           BlockCase{40 << 20, 64}));

TEST(BlockMemory, AsksForHugePagesForALargeBlock) {
  const size_t size = 8 * kHugePageBytes;
  void* block = allocateBlock(size, 64);
  ASSERT_NE(block, nullptr);
  const std::string flags = mappingFlags(block);
  ASSERT_FALSE(flags.empty()) << "no mapping holds the block";
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
  freeBlock(block);
}

// True when every page of the block is in memory already, so that touching it costs no fault.
bool resident(const void* block, size_t size) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~uintptr_t{4095};
  const size_t length = reinterpret_cast<uintptr_t>(block) + size - start;
  std::vector<unsigned char> pages((length + 4095) / 4096);
  if (mincore(reinterpret_cast<void*>(start), length, pages.data()) != 0) return false;
  return std::all_of(pages.begin(), pages.end(), [](unsigned char page) { return (page & 1) != 0; });
}

TEST(BlockMemory, TakesAReleasedMappingBackInMemoryAndZeroed) {
  const size_t size = 3 * kMappedBlockBytes;
  void* first = allocateBlock(size, 64);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0x5a, size);
  freeBlock(first);
  void* second = allocateBlock(size, 64);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(resident(second, size)) << "the block was faulted in afresh";
  EXPECT_TRUE(allZero(second, size));
  freeBlock(second);
}

TEST(BlockMemory, GivesABlockLargerThanTheKeptBoundBackToTheSystem) {
  void* block = allocateBlock(kKeptBytes + kHugePageBytes, 64);
  ASSERT_NE(block, nullptr);
  freeBlock(block);
  EXPECT_EQ(mappingFlags(block), "");
}

TEST(BlockMemory, RefusesAnAlignmentThatIsNoPowerOfTwo) {
  EXPECT_EQ(allocateBlock(100, 48), nullptr);
  EXPECT_EQ(allocateBlock(100, 0), nullptr);
  EXPECT_EQ(allocateBlock(100, 8192), nullptr);
}

TEST(BlockMemory, TreatsNullAsNothingToReleaseOrKeep) {
  freeBlock(nullptr);
  void* block = reallocateBlock(nullptr, 256);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(isAligned(block, kDefaultBlockAlignment));
  EXPECT_TRUE(allZero(block, 256));
  freeBlock(block);
}

}  // namespace
}  // namespace dobrelant::tflite::testing
