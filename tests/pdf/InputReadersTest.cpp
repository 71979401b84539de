#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "native/pdf/input_readers.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

class ScrambledFile : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 200; ++i) plain.push_back(static_cast<std::uint8_t>(i * 7));
    std::vector<std::uint8_t> stored = plain;
    for (int i = 0; i < PF_HEADER_LENGTH; ++i) stored[i] = static_cast<std::uint8_t>(~stored[i]);
    writeFile(dir / "scrambled", stored);
    file = fopen((dir / "scrambled").c_str(), "rb");
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    if (file != nullptr) fclose(file);
  }
  TempDir dir;
  std::vector<std::uint8_t> plain;
  FILE* file = nullptr;
};

TEST_F(ScrambledFile, ReadsBackThePlainBytesAtAnyOffset) {
  for (long long offset : {0LL, 30LL, 59LL, 60LL, 100LL}) {
    std::vector<std::uint8_t> buffer(100);
    ASSERT_EQ(read_from_pfscrambled_file(file, buffer.data(), offset, buffer.size()), 100U) << offset;
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(plain.begin() + offset, plain.begin() + offset + 100)) << offset;
  }
}

TEST_F(ScrambledFile, ThePlainReaderSeesTheStoredBytes) {
  std::uint8_t first = 0;
  ASSERT_EQ(read_from_file(file, &first, 0, 1), 1U);
  EXPECT_EQ(first, static_cast<std::uint8_t>(~plain[0]));
}

TEST_F(ScrambledFile, AShortReadReportsWhatCameAndLaterReadsGiveNothing) {
  std::vector<std::uint8_t> buffer(100);
  EXPECT_EQ(read_from_file(file, buffer.data(), 150, buffer.size()), 50U);
  EXPECT_EQ(read_from_file(file, buffer.data(), 0, 10), 0U);
}

TEST(ReadFileSeek, AnswersOneWithoutAFile) { EXPECT_EQ(read_file_seek(nullptr, 0, SEEK_SET), 1); }

}  // namespace
