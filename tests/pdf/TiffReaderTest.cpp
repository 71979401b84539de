/*
 * Checks the TIFF reader against byte images that are built in memory, written to a temporary file
 * and read back through read_from_file. The page helper makes a minimal directory, and tests add
 * extra fields to it. The fixture opens each image as a FILE, and TearDown closes it. Tests cover
 * page counting, the fields read_tiff_fileinfo fills in and their fallbacks, the error codes for
 * damaged files, seeking directories by page, and the rational conversion ReadTIFFHeader leaves in
 * its value buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "native/pdf/tiff_reader.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/pdf/fixtures/TiffFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

// TIFF field types: SHORT is 16 bits, LONG 32 bits, and RATIONAL two LONGs, numerator then
// denominator, so rationals are listed as pairs.
constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;

// Tags 256 to 262 are the baseline width, height, bits per sample, compression (1, none) and
// photometric interpretation. Width is a SHORT and height a LONG, so both types are read. Extra
// fields follow these five, which the forged-count offset below relies on.
std::vector<TiffField> page(std::uint32_t width, std::uint32_t height, std::vector<TiffField> extra = {}) {
  std::vector<TiffField> fields = {{256, kShort, {width}}, {257, kLong, {height}}, {258, kShort, {8}},
                                   {259, kShort, {1}},     {262, kShort, {1}}};
  fields.insert(fields.end(), extra.begin(), extra.end());
  return fields;
}

class TiffReader : public ::testing::Test {
 protected:
  // Each call rewrites the same input.tif and keeps its stream in opened, so streams are closed
  // only in TearDown.
  FILE* open(const std::vector<std::uint8_t>& bytes) {
    writeFile(dir / "input.tif", bytes);
    FILE* file = fopen((dir / "input.tif").c_str(), "rb");
    opened.push_back(file);
    return file;
  }
  FILE* openFile(const std::filesystem::path& path) {
    FILE* file = fopen(path.c_str(), "rb");
    opened.push_back(file);
    return file;
  }
  void TearDown() override {
    for (FILE* f : opened) fclose(f);
  }
  int describe(const std::vector<std::uint8_t>& bytes, int number, tiff_fileinfo* info) {
    return read_tiff_fileinfo(open(bytes), read_from_file, number, info);
  }
  TempDir dir;
  std::vector<FILE*> opened;
};

TEST_F(TiffReader, CountsThePagesOfARealFile) {
  writeTiff(dir / "five.tif", std::vector<TiffPageToWrite>(5));
  EXPECT_EQ(get_tiff_count(openFile(dir / "five.tif"), read_from_file), 5);
}

TEST_F(TiffReader, DescribesAPageInEitherByteOrder) {
  for (bool big : {false, true}) {
    // Rows per strip equals the height, so one strip is expected. Y's 600/2 reduces to the same
    // 300 as X's 300/1. Orientation is absent and reads as 1.
    const auto bytes = buildTiff(big, {page(1700, 300, {{273, kLong, {8}}, {278, kShort, {300}}, {279, kLong, {5000}},
                                                        {282, kRational, {300, 1}}, {283, kRational, {600, 2}},
                                                        {296, kShort, {2}}, {266, kShort, {2}}})});
    tiff_fileinfo info{};
    ASSERT_EQ(describe(bytes, 1, &info), 0) << big;
    EXPECT_EQ(info.width, 1700U);
    EXPECT_EQ(info.height, 300U);
    EXPECT_EQ(info.bits_per_sample, 8U);
    EXPECT_EQ(info.x_resolution, 300);
    EXPECT_EQ(info.y_resolution, 300);
    EXPECT_EQ(info.resolution_unit, 2U);
    EXPECT_EQ(info.fill_order, 2U);
    EXPECT_EQ(info.orientation, 1U);
    EXPECT_EQ(info.number_of_strips, 1U);
    ASSERT_NE(info.strip_offsets, nullptr);
    EXPECT_EQ(info.strip_offsets[0], 8U);
    EXPECT_EQ(info.strip_byte_counts[0], 5000U);
    free_tiff_fileinfo(&info);
  }
}

TEST_F(TiffReader, ReadsStripArraysFromTheValueBuffer) {
  // Four LONG offsets take 16 bytes, more than an entry's 4-byte value slot, so they live in the
  // value buffer. Ten rows at three per strip give ceil(10/3) = 4 strips, matching the arrays.
  const auto bytes = buildTiff(true, {page(10, 10, {{273, kLong, {100, 200, 300, 400}}, {278, kShort, {3}},
                                                    {279, kShort, {11, 22, 33, 44}}})});
  tiff_fileinfo info{};
  ASSERT_EQ(describe(bytes, 1, &info), 0);
  ASSERT_EQ(info.number_of_strips, 4U);
  EXPECT_EQ(info.strip_offsets[3], 400U);
  EXPECT_EQ(info.strip_byte_counts[2], 33U);
  free_tiff_fileinfo(&info);
}

TEST_F(TiffReader, FallsBackTo150DotsPerInch) {
  struct Case {
    std::vector<TiffField> resolution;
    int x, y;
  };
  // A zero in X's numerator or denominator gives 150 for x alone (cases three and four). A zero Y
  // numerator gives 150 for both, so case one's valid X of 300 is not kept.
  const std::vector<Case> cases = {
      {{{282, kRational, {300, 1}}, {283, kRational, {0, 1}}}, 150, 150},
      {{}, 150, 150},
      {{{282, kRational, {0, 1}}, {283, kRational, {200, 1}}}, 150, 200},
      {{{282, kRational, {300, 0}}, {283, kRational, {300, 1}}}, 150, 300},
  };
  for (const auto& c : cases) {
    tiff_fileinfo info{};
    ASSERT_EQ(describe(buildTiff(false, {page(8, 8, c.resolution)}), 1, &info), 0);
    EXPECT_EQ(info.x_resolution, c.x);
    EXPECT_EQ(info.y_resolution, c.y);
    free_tiff_fileinfo(&info);
  }
}

TEST_F(TiffReader, GivesTheNamedCodesForBrokenFiles) {
  auto wrongOrder = buildTiff(false, {page(8, 8)});
  wrongOrder[0] = wrongOrder[1] = 'X';
  EXPECT_EQ(get_tiff_count(open(wrongOrder), read_from_file), TIFF_INFO_ERR_BYTE_ORDER);
  // Three bytes are too few for the eight-byte header.
  EXPECT_EQ(get_tiff_count(open({'I', 'I', 42}), read_from_file), TIFF_INFO_ERR_HEADER);

  const auto loop = buildTiff(false, {page(8, 8), page(8, 8)}, 8);
  // Counting this chain must stop with -1 instead of running on, and page 5 of its two pages is
  // ERR_HEADER.
  EXPECT_EQ(get_tiff_count(open(loop), read_from_file), -1);
  tiff_fileinfo info{};
  EXPECT_EQ(describe(loop, 5, &info), TIFF_INFO_ERR_HEADER);

  const auto pastEnd = buildTiff(false, {page(8, 8)}, 1u << 30);
  // With 1 << 30 (1 GiB) as the last argument, the chain points beyond the file's end, and
  // counting gives -1.
  EXPECT_EQ(get_tiff_count(open(pastEnd), read_from_file), -1);

  const auto noHeight = buildTiff(false, {page(8, 0)});
  EXPECT_EQ(describe(noHeight, 1, &info), TIFF_INFO_ERR_NO_LENGTH);

  // Rows per strip promise three strips, the arrays name one: reading on would run off them.
  const auto lyingStrips = buildTiff(false, {page(8, 30, {{273, kLong, {8}}, {278, kShort, {10}}, {279, kLong, {80}}})});
  EXPECT_EQ(describe(lyingStrips, 1, &info), TIFF_INFO_ERR_HEADER);

  // A value that claims far more bytes than the file holds.
  const auto hugeValue = buildTiff(false, {page(8, 8, {{273, kLong, {8, 9}}})});
  auto forged = hugeValue;
  // The strip-offsets entry is the sixth; its count sits 4 bytes into the entry.
  const size_t countAt = 8 + 2 + 5 * 12 + 4;
  forged[countAt] = forged[countAt + 1] = forged[countAt + 2] = 0xFF;
  EXPECT_EQ(describe(forged, 1, &info), TIFF_INFO_ERR_HEADER);

  EXPECT_EQ(describe(buildTiff(false, {page(8, 8)}), 2, &info), TIFF_INFO_ERR_HEADER);
}

TEST_F(TiffReader, SeeksDirectoriesByPage) {
  const auto bytes = buildTiff(false, {page(1, 1), page(2, 2), page(3, 3)});
  FILE* file = open(bytes);
  int order = 0, swap = 0;
  long long offset = -1;
  // Both calls return the page less one, even for page 7 of three, where offset comes back 0.
  // order holds 'I' for this little-endian file.
  EXPECT_EQ(seek_tiff_ifd(2, &order, &swap, &offset, file, read_from_file), 1);
  EXPECT_GT(offset, 8);
  EXPECT_EQ(order, 'I');
  EXPECT_EQ(seek_tiff_ifd(7, &order, &swap, &offset, file, read_from_file), 6);
  EXPECT_EQ(offset, 0);
  tiff_fileinfo info{};
  // The same stream, left wherever the seeks put it, must still give page 3.
  ASSERT_EQ(read_tiff_fileinfo(file, read_from_file, 3, &info), 0);
  EXPECT_EQ(info.width, 3U);
  free_tiff_fileinfo(&info);
}

TEST_F(TiffReader, ConvertsRationalsInTheDirectory) {
  const auto bytes = buildTiff(true, {page(4, 4, {{282, kRational, {1, 4}}})});
  tiff_header* directory = AllocateTIFFHeaderStructure();
  ASSERT_EQ(ReadTIFFHeader(directory, 1, open(bytes), read_from_file), 1);
  bool found = false;
  for (int i = 0; i < directory->entry_count; ++i) {
    if (directory->entries[i].tag != 282) continue;
    float value;
    // The big-endian rational 1/4 has become a native float in the value buffer; memcpy reads it
    // without assuming float alignment.
    memcpy(&value, directory->values + directory->entries[i].data_offset, sizeof value);
    EXPECT_FLOAT_EQ(value, 0.25F);
    found = true;
  }
  EXPECT_TRUE(found);
  FreeTIFFHeaderStructure(directory);
}

}  // namespace
