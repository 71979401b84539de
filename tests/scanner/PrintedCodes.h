#pragma once
// Codes as the scanner tests film them: made by the library's own generator or by independent
// encoders, printed on a page that lies at an angle on a desk.
#include <memory>
#include <ostream>
#include <string>

#include "platform/capture/VirtualCamera.h"
#include "platform/graphics/Image.h"
#include "tests/support/TempDir.h"

namespace dobrelant::testing {

enum class CodeMaker { generatorQR, generatorCode128, qrencode, zintCode128, zintEAN13, zintEAN8 };

struct PrintedCode {
  CodeMaker maker;
  std::string text;      // what the encoder is given
  std::string expected;  // what a reader reads (EAN check digits added)
  std::string name;      // for test names and screenshots
};

// Names the case in test output.
inline void PrintTo(const PrintedCode& code, std::ostream* out) { *out << code.name; }

// The code as an image; ASSERTs inside fail the calling test when an encoder is missing or fails.
graphics::Image makeCode(const PrintedCode& code, const TempDir& scratch);

// An upright picture of `size` pixels: a grey desk and a white page turned by `degrees` about
// `centre` (fractions of the picture), with the code in the page's middle, `codeWidth` pixels wide.
graphics::Image printedPage(const graphics::Image& code, graphics::Size size, double degrees, graphics::Point centre,
                            double codeWidth);

// A back camera whose picture the test swaps while the session films it.
class SwitchableCamera {
 public:
  explicit SwitchableCamera(graphics::Image first);
  void show(graphics::Image picture);
  const std::shared_ptr<capture::VirtualCamera>& camera() const { return camera_; }

 private:
  struct Picture;
  std::shared_ptr<Picture> picture_;
  std::shared_ptr<capture::VirtualCamera> camera_;
};

}  // namespace dobrelant::testing
