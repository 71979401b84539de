#include "services/codes/OpticalCodeGenerator.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/graphics/CodeGenerators.h"
#include "platform/runtime/MessageTable.h"
#include "tests/codes/CodeReading.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::services {
namespace {

using testing::readWithZbar;
using testing::readWithZxing;
using testing::Symbology;

bool isWhiteRow(const graphics::Bitmap& bitmap, int y) {
  for (int x = 0; x < bitmap.width; ++x) {
    const std::uint8_t* p = bitmap.row(y) + x * 4;
    if (p[0] != 255 || p[1] != 255 || p[2] != 255 || p[3] != 255) return false;
  }
  return true;
}

bool hasInkInColumns(const graphics::Bitmap& bitmap, int y0, int y1, int x0, int x1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (bitmap.row(y)[x * 4] < 128) return true;
  return false;
}

const char* const kTexts[] = {"DOC-2026-0042", "Grüße – 東京"};

TEST(GenerateQRCode, IsTheLevelLSymbolAtTenPixelsPerModule) {
  OpticalCodeGenerator generator;
  for (const char* text : kTexts) {
    const auto code = generator.GenerateQRCode(text);
    const auto symbol = graphics::qrCodeImage(text);
    ASSERT_TRUE(code && symbol);
    EXPECT_EQ(code->pixelWidth(), symbol->pixelWidth() * 10);
    EXPECT_EQ(code->pixelHeight(), symbol->pixelHeight() * 10);
    EXPECT_DOUBLE_EQ(code->scale(), 1.0);
    EXPECT_EQ(readWithZxing(*code, Symbology::qrCode), text);
    if (dobrelant::testing::haveProgram("zbarimg")) {
      EXPECT_EQ(readWithZbar(*code, "qr-code"), text);
    }
  }
}

TEST(GenerateBarcode, StacksBarsCaptionAndTenPointsOfWhite) {
  OpticalCodeGenerator generator;
  const std::string text = "DOC-2026-0042";
  const auto code = generator.GenerateBarcode(text);
  const auto bars = graphics::code128Image(text, 5);
  const graphics::Image caption = graphics::captionImage(text, 12);
  ASSERT_TRUE(code && bars);
  ASSERT_EQ(code->pixelWidth(), bars->pixelWidth());
  ASSERT_EQ(code->pixelHeight(), bars->pixelHeight() + caption.pixelHeight() + 10);
  const graphics::Bitmap& bitmap = *code->bitmap();
  for (int y = 0; y < bars->pixelHeight(); ++y) {
    ASSERT_EQ(0, std::memcmp(bitmap.row(y), bars->bitmap()->row(y), bitmap.width * 4)) << "row " << y;
  }
  EXPECT_TRUE(hasInkInColumns(bitmap, bars->pixelHeight(), bars->pixelHeight() + caption.pixelHeight(), 0,
                              bitmap.width));
  for (int y = code->pixelHeight() - 10; y < code->pixelHeight(); ++y) EXPECT_TRUE(isWhiteRow(bitmap, y));
  EXPECT_EQ(readWithZxing(*code, Symbology::code128), text);
  if (dobrelant::testing::haveProgram("zbarimg")) {
    EXPECT_EQ(readWithZbar(*code, "code-128"), text);
  }
}

TEST(GenerateBarcode, CentresACaptionWiderThanTheBars) {
  // Digit pairs take 11 modules in Code 128 but a caption needs about 15 pixels for them.
  const std::string digits = "12345678901234567890123456";
  const auto code = OpticalCodeGenerator().GenerateBarcode(digits);
  const auto bars = graphics::code128Image(digits, 5);
  ASSERT_TRUE(code && bars);
  ASSERT_GT(graphics::captionImage(digits, 12).pixelWidth(), code->pixelWidth());
  const graphics::Bitmap& bitmap = *code->bitmap();
  const int top = bars->pixelHeight(), bottom = code->pixelHeight() - 10;
  EXPECT_TRUE(hasInkInColumns(bitmap, top, bottom, 0, 4));
  EXPECT_TRUE(hasInkInColumns(bitmap, top, bottom, bitmap.width - 4, bitmap.width));
}

TEST(GenerateBarcode, GivesNothingForTextCode128CannotCarry) {
  OpticalCodeGenerator generator;
  EXPECT_FALSE(generator.GenerateBarcode("Grüße"));
  EXPECT_FALSE(generator.GenerateBarcode(""));
}

TEST(OpticalCodeGeneratorMessages, ReachTheOperationsByName) {
  const auto& messages = OpticalCodeGenerator::messages();
  const auto* make = messages.find<std::shared_ptr<OpticalCodeGenerator>()>("new");
  using Generate = std::optional<graphics::Image>(OpticalCodeGenerator&, const std::string&);
  const auto* qr = messages.find<Generate>("GenerateQRCodeFrom:");
  const auto* barcode = messages.find<Generate>("GenerateBarcodeFrom:");
  ASSERT_TRUE(make && qr && barcode);
  const auto generator = (*make)();
  EXPECT_TRUE((*qr)(*generator, "text"));
  EXPECT_TRUE((*barcode)(*generator, "TEXT"));
  EXPECT_FALSE((*barcode)(*generator, "Grüße"));
}

}  // namespace
}  // namespace dobrelant::services
