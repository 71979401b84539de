#include "services/codes/OpticalCodeGenerator.h"

#include <memory>
#include <string>

#include "platform/graphics/CodeGenerators.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/runtime/MessageTable.h"

namespace dobrelant::services {
namespace {

constexpr int kQrPixelsPerModule = 10;
constexpr int kBarcodeQuietSpace = 5;
constexpr double kCaptionPointSize = 12;
constexpr double kSpaceBelowCaption = 10;

}  // namespace

std::optional<graphics::Image> OpticalCodeGenerator::GenerateQRCode(std::string_view from) {
  const auto code = graphics::qrCodeImage(from);
  if (!code) return std::nullopt;
  return graphics::magnified(*code, kQrPixelsPerModule);
}

std::optional<graphics::Image> OpticalCodeGenerator::GenerateBarcode(std::string_view from) {
  const auto bars = graphics::code128Image(from, kBarcodeQuietSpace);
  if (!bars) return std::nullopt;
  const graphics::Size barSize = bars->size();
  const graphics::Image caption = graphics::captionImage(from, kCaptionPointSize);
  const graphics::Size captionSize = caption.size();

  const graphics::Size canvas{barSize.width, barSize.height + captionSize.height + kSpaceBelowCaption};
  const graphics::ImageRenderer renderer(canvas, {.scale = 1, .opaque = false});
  graphics::Image image = renderer.image([&](graphics::RendererContext& context) {
    context.fill({{0, 0}, canvas}, graphics::Color::white());
    context.draw(*bars, {{0, 0}, barSize});
    // A caption wider than the bars is centred too, and so cut off equally at both sides.
    context.draw(caption, {{(barSize.width - captionSize.width) * 0.5, barSize.height}, captionSize});
  });
  if (image.empty()) return std::nullopt;
  return image;
}

const runtime::MessageTable& OpticalCodeGenerator::messages() {
  static const runtime::MessageTable table = [] {
    runtime::MessageTable t;
    t.add<std::shared_ptr<OpticalCodeGenerator>()>("new", [] { return std::make_shared<OpticalCodeGenerator>(); });
    t.add<std::optional<graphics::Image>(OpticalCodeGenerator&, const std::string&)>(
        "GenerateQRCodeFrom:", [](OpticalCodeGenerator& self, const std::string& text) {
          return self.GenerateQRCode(text);
        });
    t.add<std::optional<graphics::Image>(OpticalCodeGenerator&, const std::string&)>(
        "GenerateBarcodeFrom:", [](OpticalCodeGenerator& self, const std::string& text) {
          return self.GenerateBarcode(text);
        });
    return t;
  }();
  return table;
}

}  // namespace dobrelant::services
