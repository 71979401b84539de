#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "native/pdf/input_readers.h"
#include "native/pdf/jpeg_stream_check.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

class JpegStreamCheck : public ::testing::Test {
 protected:
  int check(const std::vector<std::uint8_t>& bytes) {
    writeFile(dir / "page.jpg", bytes);
    std::unique_ptr<FILE, FileCloser> file(fopen((dir / "page.jpg").c_str(), "rb"));
    return file ? jpeg_stream_is_complete(file.get(), read_from_file) : -1;
  }
  TempDir dir;
};

TEST_F(JpegStreamCheck, AcceptsWholeStreamsOfEveryKindTheEncoderMakes) {
  struct Case {
    const char* name;
    JpegSpec spec;
  };
  const Case cases[] = {
      {"baseline colour", JpegSpec{}},
      {"grey", JpegSpec{.components = 1}},
      {"progressive", JpegSpec{.width = 300, .height = 200, .progressive = true}},
      {"restart markers", JpegSpec{.width = 300, .height = 200, .restartRows = 1}},
      {"a long comment", JpegSpec{.commentBytes = 40000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = makeJpeg(c.spec);
    EXPECT_EQ(check(bytes), 1);
    bytes.insert(bytes.end(), {'t', 'r', 'a', 'i', 'l'});  // bytes after the end marker are no damage
    EXPECT_EQ(check(bytes), 1);
  }
}

TEST_F(JpegStreamCheck, RefusesStreamsCutShortOrWithoutImageData) {
  const auto whole = makeJpeg(JpegSpec{.width = 300, .height = 200, .progressive = true});
  for (size_t length : {size_t{0}, size_t{2}, size_t{300}, whole.size() / 2, whole.size() - 2}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(check(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length))), 0);
  }
  EXPECT_EQ(check({0xFF, 0xD8, 0xFF, 0xD9}), 0);  // no frame, no scan
}

}  // namespace
