#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "native/pdf/jfif_reader.h"
#include "tests/pdf/fixtures/JpegFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;

class JfifReader : public ::testing::Test {
 protected:
  // 0 and the description for a usable file, 1 otherwise.
  int describe(const std::vector<std::uint8_t>& bytes, jfif_fileinfo* info) {
    writeFile(dir / "page.jpg", bytes);
    FILE* file = fopen((dir / "page.jpg").c_str(), "rb");
    EXPECT_NE(file, nullptr);
    const int status = read_jfif_fileinfo(file, read_from_file, info);
    fclose(file);
    return status;
  }
  TempDir dir;
};

TEST_F(JfifReader, ReportsFrameSizeComponentsAndDensity) {
  struct Case {
    int width, height, components, xDensity, yDensity;
  };
  for (const Case& c : {Case{1653, 2338, 3, 200, 200}, Case{50, 40, 1, 300, 72}, Case{7, 3, 3, 0, 0}}) {
    JpegToMake picture;
    picture.width = c.width;
    picture.height = c.height;
    picture.components = c.components;
    picture.xDensity = c.xDensity;
    picture.yDensity = c.yDensity;
    jfif_fileinfo info{};
    ASSERT_EQ(describe(makeJpeg(picture), &info), 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.components, c.components);
    EXPECT_EQ(info.x_density, c.xDensity);
    EXPECT_EQ(info.y_density, c.yDensity);
    EXPECT_EQ(info.major_version, 1);
    EXPECT_EQ(info.status, 0);
  }
}

TEST_F(JfifReader, ReportsADensityUnitAboveThreeAsThree) {
  JpegToMake picture;
  picture.densityUnit = 5;
  jfif_fileinfo info{};
  ASSERT_EQ(describe(makeJpeg(picture), &info), 0);
  EXPECT_EQ(info.density_unit, 3);
}

TEST_F(JfifReader, RefusesFilesItCannotUse) {
  JpegToMake exifFirst;
  exifFirst.jfif = false;
  JpegToMake lateFrame;
  lateFrame.commentBytes = 1100;
  const auto good = makeJpeg(JpegToMake{});
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"exif first", makeJpeg(exifFirst)},
      {"truncated before the frame", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
      {"empty", {}},
      {"seventeen bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 17)},
      {"nineteen bytes, shorter than the start segment", std::vector<std::uint8_t>(good.begin(), good.begin() + 19)},
      {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 1}},
  };
  for (const auto& [name, bytes] : cases) {
    jfif_fileinfo info{};
    EXPECT_EQ(describe(bytes, &info), 1) << name;
  }
}

TEST_F(JfifReader, AFrameBeyondTheFirstBufferNeedsAFullRefill) {
  // The frame starts past byte 1024 in both files; only the large one can fill a second buffer.
  JpegToMake small;
  small.width = small.height = 8;
  small.commentBytes = 1100;
  const auto smallFile = makeJpeg(small);
  ASSERT_LT(smallFile.size(), 2048U);
  jfif_fileinfo info{};
  EXPECT_EQ(describe(smallFile, &info), 1);

  JpegToMake large = small;
  large.width = large.height = 400;
  ASSERT_GT(makeJpeg(large).size(), 2048U);
  EXPECT_EQ(describe(makeJpeg(large), &info), 0);
  EXPECT_EQ(info.width, 400);
}

TEST_F(JfifReader, FindsTheFrameThroughLongSegmentsAndExtensions) {
  // An extension segment ("JFXX", code 0x13) before a large comment and the frame.
  JpegToMake picture;
  picture.width = 600;
  picture.height = 500;
  auto bytes = makeJpeg(picture);
  const std::vector<std::uint8_t> extension = {0xFF, 0xE0, 0x00, 0x08, 'J', 'F', 'X', 'X', 0x00, 0x13};
  bytes.insert(bytes.begin() + 20, extension.begin(), extension.end());
  std::vector<std::uint8_t> comment = {0xFF, 0xFE, 0x13, 0x88};
  comment.resize(0x1388 + 2, 'z');
  bytes.insert(bytes.begin() + 30, comment.begin(), comment.end());
  jfif_fileinfo info{};
  ASSERT_EQ(describe(bytes, &info), 0);
  EXPECT_EQ(info.extension_code, 0x13);
  EXPECT_EQ(info.height, 500);
}

TEST_F(JfifReader, ReadsAScrambledHeader) {
  auto bytes = makeJpeg(JpegToMake{});
  for (int i = 0; i < PF_HEADER_LENGTH; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
  writeFile(dir / "scrambled.jpg", bytes);
  FILE* file = fopen((dir / "scrambled.jpg").c_str(), "rb");
  jfif_fileinfo info{};
  EXPECT_EQ(read_jfif_fileinfo(file, read_from_pfscrambled_file, &info), 0);
  EXPECT_EQ(info.width, 64);
  fclose(file);
}

TEST(JfifHelpers, RecogniseTheJfifStartAndItsFields) {
  const auto bytes = makeJpeg(JpegToMake{});
  EXPECT_EQ(CanBeJPEGBuffer(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(CanBeJPEGBuffer(bytes.data(), 17), 0);
  EXPECT_EQ(READ_JFIF_INTEGER(bytes.data() + 14), 200);
  const std::uint8_t jfxx[] = {'J', 'F', 'X', 'X', 0, 0x10};
  const std::uint8_t jfif[] = {'J', 'F', 'I', 'F', 0, 0x10};
  EXPECT_EQ(GetExtensionCode(jfxx), 0x10);
  EXPECT_EQ(GetExtensionCode(jfif), 0);
  jpeg_header* header = AllocateJPEGHeaderStructure();
  ASSERT_NE(header, nullptr);
  jfif_fileinfo info{};
  EXPECT_EQ(SetJPEGAttributesToInfoStruct(header, &info), 0);
  FreeJPEGHeaderStructure(header);
  free(header);
}

}  // namespace
