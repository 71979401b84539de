#include "platform/graphics/CodeGenerators.h"

#include <gtest/gtest.h>

#include "tests/codes/CodeReading.h"

namespace dobrelant::graphics {
namespace {

using testing::readWithZxing;
using testing::Symbology;

bool isWhite(const Bitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.row(y) + x * 4;
  return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
}

int blackPixels(const Bitmap& bitmap, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += bitmap.row(y)[x * 4 + 3] == 255 && bitmap.row(y)[x * 4] == 0;
  return count;
}

class QrCode : public ::testing::TestWithParam<std::string> {};

TEST_P(QrCode, DecodesToTheTextAtLevelL) {
  const auto code = qrCodeImage(GetParam());
  ASSERT_TRUE(code);
  EXPECT_EQ(readWithZxing(*code, Symbology::qrCode), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, QrCode,
                         ::testing::Values("https://example.com/scan?id=42", "Grüße aus Köln – 東京 🚀",
                                           std::string(2000, 'x')));

TEST(QrCodeImage, HasOnePixelPerModuleAndAFourModuleQuietZone) {
  const auto code = qrCodeImage("HELLO");
  ASSERT_TRUE(code);
  // Version 1 is 21 modules wide; the quiet zone adds four on every side.
  ASSERT_EQ(code->pixelWidth(), 29);
  ASSERT_EQ(code->pixelHeight(), 29);
  const Bitmap& bitmap = *code->bitmap();
  for (int i = 0; i < 29; ++i) {
    for (int edge : {0, 3, 25, 28}) {
      EXPECT_TRUE(isWhite(bitmap, i, edge));
      EXPECT_TRUE(isWhite(bitmap, edge, i));
    }
  }
  EXPECT_EQ(blackPixels(bitmap, 4, 4, 11, 5), 7);  // top row of the finder pattern
}

TEST(QrCodeImage, RefusesTextThatIsNotUtf8OrDoesNotFit) {
  EXPECT_FALSE(qrCodeImage("\xC3\x28 broken"));
  EXPECT_FALSE(qrCodeImage(std::string(3000, 'x')));  // level L holds 2953 bytes
}

class Code128 : public ::testing::TestWithParam<std::string> {};

TEST_P(Code128, DecodesToTheText) {
  const auto code = code128Image(GetParam(), 5);
  ASSERT_TRUE(code);
  EXPECT_EQ(readWithZxing(*code, Symbology::code128), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, Code128, ::testing::Values("ABC-123", "1234567890", "mixed Case 42!"));

TEST(Code128Image, KeepsTheQuietSpaceClearAroundBarsOfOnePixelPerModule) {
  const auto code = code128Image("ABC", 5);
  ASSERT_TRUE(code);
  const Bitmap& bitmap = *code->bitmap();
  // Start, three symbols, check symbol: 11 modules each; the stop pattern 13.
  ASSERT_EQ(bitmap.width, 5 * 11 + 13 + 2 * 5);
  ASSERT_EQ(bitmap.height, 32 + 2 * 5);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_TRUE(isWhite(bitmap, x, y));
      EXPECT_TRUE(isWhite(bitmap, bitmap.width - 1 - x, y));
    }
  }
  EXPECT_EQ(blackPixels(bitmap, 0, 0, bitmap.width, 5), 0);
  EXPECT_EQ(blackPixels(bitmap, 5, 5, 7, 37), 2 * 32);  // the start symbol opens with a 2-module bar
}

TEST(Code128Image, RefusesTextOutsideItsCharacterSet) {
  EXPECT_FALSE(code128Image("", 5));
  EXPECT_FALSE(code128Image("Grüße", 5));
  EXPECT_FALSE(code128Image("\xF1\x80\x80\x80", 5));
}

TEST(Magnified, RepeatsEveryPixel) {
  const auto code = qrCodeImage("A");
  ASSERT_TRUE(code);
  const Image big = magnified(*code, 10);
  ASSERT_EQ(big.pixelWidth(), code->pixelWidth() * 10);
  ASSERT_EQ(big.pixelHeight(), code->pixelHeight() * 10);
  for (int y = 0; y < big.pixelHeight(); ++y)
    for (int x = 0; x < big.pixelWidth(); ++x)
      ASSERT_EQ(isWhite(*big.bitmap(), x, y), isWhite(*code->bitmap(), x / 10, y / 10)) << x << "," << y;
  EXPECT_TRUE(magnified(Image(), 10).empty());
}

TEST(CaptionImage, DrawsBlackTextOnAClearBackgroundOfTheTextsSize) {
  const Image caption = captionImage("Caption 123", 12);
  ASSERT_FALSE(caption.empty());
  EXPECT_GE(caption.pixelHeight(), 12);
  EXPECT_LE(caption.pixelHeight(), 20);
  EXPECT_GT(caption.pixelWidth(), captionImage("Cap", 12).pixelWidth());
  const Bitmap& bitmap = *caption.bitmap();
  int ink = 0, clear = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint8_t* p = bitmap.row(y) + x * 4;
      EXPECT_EQ(p[0] | p[1] | p[2], 0);  // premultiplied black at any coverage
      ink += p[3] > 128;
      clear += p[3] == 0;
    }
  }
  EXPECT_GT(ink, 30);
  EXPECT_GT(clear, ink);
  EXPECT_TRUE(captionImage("", 12).empty());
  EXPECT_FALSE(captionImage("bad \xC3\x28 text", 12).empty());
}

}  // namespace
}  // namespace dobrelant::graphics
