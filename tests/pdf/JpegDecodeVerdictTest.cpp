#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "native/pdf/jpeg_decode_check.h"
#include "native/pdf/jpeg_decode_verdict.h"
#include "tests/pdf/fixtures/DamagedJpegs.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

thread_local int reads = 0;

size_t countedRead(FILE* file, void* buffer, long long offset, size_t length) {
  ++reads;
  return read_from_file(file, buffer, offset, length);
}

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A builder words a refused page from the writer's own decode of it, through another handle on
// the same file, rather than decoding the page again.
TEST(JpegDecodeVerdict, TheLastCheckOfTheSameFileAnswersWithoutReadingIt) {
  TempDir dir;
  const auto path = dir / "page.jpg";
  auto damaged = makeJpeg(JpegToMake{.width = 160, .height = 120});
  damagesOnlyADecodeFinds().front().apply(damaged);
  writeFile(path, damaged);
  {
    File checked(fopen(path.c_str(), "rb"));
    ASSERT_TRUE(checked);
    ASSERT_EQ(jpeg_decode_check_remembered(checked.get(), countedRead), JPEG_DAMAGED);
  }
  reads = 0;
  File again(fopen(path.c_str(), "rb"));
  ASSERT_TRUE(again);
  EXPECT_EQ(jpeg_decode_verdict(again.get(), countedRead), JPEG_DAMAGED);
  EXPECT_EQ(reads, 0);

  // Another file at the path, or the same file through another reader, is checked anew.
  writeFile(dir / "other.jpg", makeJpeg(JpegToMake{.width = 96, .height = 64}));
  File other(fopen((dir / "other.jpg").c_str(), "rb"));
  ASSERT_TRUE(other);
  EXPECT_EQ(jpeg_decode_verdict(other.get(), countedRead), JPEG_DECODES_CLEANLY);
  EXPECT_GT(reads, 0);
  File plain(fopen((dir / "other.jpg").c_str(), "rb"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(jpeg_decode_verdict(plain.get(), read_from_file), JPEG_DECODES_CLEANLY);
  reads = 0;
  EXPECT_EQ(jpeg_decode_verdict(again.get(), countedRead), JPEG_DAMAGED);
  EXPECT_GT(reads, 0);
}

}  // namespace
