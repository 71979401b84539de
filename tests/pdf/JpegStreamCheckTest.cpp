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
    JpegToMake picture;
  };
  const Case cases[] = {
      {"baseline colour", JpegToMake{}},
      {"grey", JpegToMake{.components = 1}},
      {"progressive", JpegToMake{.width = 300, .height = 200, .progressive = true}},
      {"restart markers", JpegToMake{.width = 300, .height = 200, .restartRows = 1}},
      {"a long comment", JpegToMake{.commentBytes = 40000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = makeJpeg(c.picture);
    EXPECT_EQ(check(bytes), 1);
    bytes.insert(bytes.end(), {'t', 'r', 'a', 'i', 'l'});  // bytes after the end marker are no damage
    EXPECT_EQ(check(bytes), 1);
  }
}

TEST_F(JpegStreamCheck, RefusesStreamsCutShortOrWithoutImageData) {
  const auto whole = makeJpeg(JpegToMake{.width = 300, .height = 200, .progressive = true});
  for (size_t length : {size_t{0}, size_t{2}, size_t{300}, whole.size() / 2, whole.size() - 2}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(check(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length))), 0);
  }
  EXPECT_EQ(check({0xFF, 0xD8, 0xFF, 0xD9}), 0);  // no frame, no scan
}

// SOI, a frame, a scan header, `data` as the scan's entropy-coded bytes, then EOI.
std::vector<std::uint8_t> streamAround(const std::vector<std::uint8_t>& data) {
  static constexpr std::uint8_t kHead[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0,  16, 0, 16, 1, 1,
                                           0x11, 0,    0xFF, 0xDA, 0, 8,  1, 1, 0, 0,  63, 0};
  static constexpr std::uint8_t kEnd[] = {0xFF, 0xD9};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(sizeof kHead + data.size() + sizeof kEnd);
  bytes.insert(bytes.end(), std::begin(kHead), std::end(kHead));
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.insert(bytes.end(), std::begin(kEnd), std::end(kEnd));
  return bytes;
}

// Scan data dense with stuffed FF bytes (as noisy pages have), `length` bytes long.
std::vector<std::uint8_t> stuffedData(size_t length) {
  std::vector<std::uint8_t> data;
  for (size_t i = 0; data.size() < length; ++i) {
    data.push_back(static_cast<std::uint8_t>(0x21 + i % 7));
    if (data.size() < length && i % 3 == 0) data.insert(data.end(), {0xFF, 0x00});
  }
  data.resize(length);
  if (!data.empty() && data.back() == 0xFF) data.back() = 0x20;  // no stuffing cut in half
  return data;
}

// The end of the scan data is found wherever it falls: at every place within the blocks that the
// check passes over whole, just behind a restart marker, and around the end of a read.
TEST_F(JpegStreamCheck, FindsTheEndOfScanDataWhereverItFalls) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t n = 65500; n <= 65560; ++n) lengths.push_back(n);
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    const auto data = stuffedData(length);
    const auto whole = streamAround(data);
    EXPECT_EQ(check(whole), 1);
    EXPECT_EQ(check(std::vector<std::uint8_t>(whole.begin(), whole.end() - 1)), 0);  // EOI cut in half
    auto restarted = data;
    restarted.insert(restarted.end(), {0xFF, 0xD0, 0x55});
    EXPECT_EQ(check(streamAround(restarted)), 1);
    auto filled = data;
    filled.insert(filled.end(), {0xFF, 0xFF});  // fill bytes before the end marker
    EXPECT_EQ(check(streamAround(filled)), 1);
  }
}

TEST_F(JpegStreamCheck, RefusesScanDataThatRunsIntoAnUnknownSegmentWithoutEnd) {
  auto data = stuffedData(100);
  data.insert(data.begin() + 50, {0xFF, 0xE1, 0x00, 0xFF});  // a segment longer than the file
  EXPECT_EQ(check(streamAround(data)), 0);
}

}  // namespace
