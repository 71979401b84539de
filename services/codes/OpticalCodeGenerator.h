#pragma once
#include <optional>
#include <string_view>

#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::runtime {
class MessageTable;
}

namespace dobrelant::services {

// Images of machine-readable codes for the host: a QR code, and a Code 128 bar code captioned
// with its text. Keeps no state; any thread may call it.
class OpticalCodeGenerator {
 public:
  OpticalCodeGenerator() = default;
  virtual ~OpticalCodeGenerator() = default;

  // The entries by message name: "new", "GenerateQRCodeFrom:" and "GenerateBarcodeFrom:".
  static const runtime::MessageTable& messages();

  // The QR code of the text's UTF-8 bytes at error-correction level L, 10 pixels per module.
  // Nothing when the text does not fit in a QR code.
  virtual std::optional<graphics::Image> GenerateQRCode(std::string_view from);

  // The Code 128 bar code (5 modules of quiet space, 1 pixel per module) with the text in the
  // system font at 12 points centred under it and 10 points of white below, on white. Nothing
  // when Code 128 cannot carry the text.
  virtual std::optional<graphics::Image> GenerateBarcode(std::string_view from);
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
