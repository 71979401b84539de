#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/graphics/CodeGenerators.h"
#include "services/codes/OpticalCodeGenerator.h"
#include "tests/codes/CodeReading.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/HangBound.h"

namespace dobrelant::graphics {
namespace {

using testing::readWithZxing;
using testing::Symbology;

// The most each QR mode holds at level L in the largest symbol: bytes (less the 12 bits that mark
// them as UTF-8), letters and digits. The bound by length must not refuse any of them.
TEST(CodeLengthBounds, QrCodesAtTheTopOfEveryModeAreMadeAndOneCharacterMoreIsNot) {
  struct Case {
    char character;
    std::size_t most;
  };
  for (const Case& c : {Case{'x', 2952}, Case{'A', 4296}, Case{'7', 7089}}) {
    SCOPED_TRACE(std::to_string(c.most) + " x " + c.character);
    const std::string text(c.most, c.character);
    const auto code = qrCodeImage(text);
    ASSERT_TRUE(code);
    EXPECT_EQ(readWithZxing(*code, Symbology::qrCode), text);
    EXPECT_FALSE(qrCodeImage(text + c.character));
  }
}

TEST(CodeLengthBounds, Code128TakesEightyCharactersAndNoMore) {
  for (const char character : {'1', 'a'}) {
    SCOPED_TRACE(std::string(1, character));
    const std::string text(80, character);
    const auto code = code128Image(text, 5);
    ASSERT_TRUE(code);
    EXPECT_EQ(readWithZxing(*code, Symbology::code128), text);
    EXPECT_FALSE(code128Image(text + character, 5));
  }
}

// 100 MB of text is refused by its length, without copying or encoding it: the child that tries
// holds little more than the text itself (encoding it took gigabytes).
TEST(CodeLengthBounds, AHundredMegabytesOfTextAreRefusedWithoutGrowing) {
  constexpr std::size_t kTextBytes = std::size_t{100} << 20;
  const auto outcome = dobrelant::testing::runBoundedChild(
      [] {
        const std::string digits(kTextBytes, '7');
        services::OpticalCodeGenerator generator;
        const bool refused = !qrCodeImage(digits) && !code128Image(digits, 5) && !generator.GenerateQRCode(digits) &&
                             !generator.GenerateBarcode(digits);
        return refused ? 0 : 1;
      },
      dobrelant::testing::hangBound(), dobrelant::testing::ownResidentBytes() + kTextBytes + (std::size_t{160} << 20));
  EXPECT_TRUE(outcome.exitedWith(0)) << dobrelant::testing::describe(outcome);
}

}  // namespace
}  // namespace dobrelant::graphics
