#include "tests/codes/CodeReading.h"

#include <fstream>

// Selects zxing-cpp's UTF-8 text accessor.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "platform/graphics/ImageCodec.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::testing {

std::optional<std::string> readWithZxing(const graphics::Image& image, Symbology symbology) {
  const graphics::Bitmap& bitmap = *image.bitmap();
  const ZXing::ImageView view(bitmap.pixels.data(), bitmap.width, bitmap.height, ZXing::ImageFormat::BGRX,
                              bitmap.stride);
  // Debian's zxing-cpp 1.4 asserts while down-scaling 1-D searches in large images; one symbol
  // without down-scaling avoids that path.
  ZXing::DecodeHints hints;
  hints.setFormats(symbology == Symbology::qrCode ? ZXing::BarcodeFormat::QRCode : ZXing::BarcodeFormat::Code128);
  hints.setTryDownscale(false);
  hints.setMaxNumberOfSymbols(1);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return result.text();
}

std::optional<std::string> readWithZbar(const graphics::Image& image, const std::string& name) {
  const auto path = testOutput(name + ".png");
  const auto png = graphics::encodePNG(image);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::string output;
  if (runCommand("{ zbarimg -q --raw '" + path.string() + "' 2>/dev/null; }", &output) != 0) return std::nullopt;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

}  // namespace dobrelant::testing
