#include "examples/demo_host/CodeScene.h"

#include <memory>

#include "platform/graphics/BitmapContext.h"
#include "services/codes/OpticalCodeGenerator.h"

namespace demo {
namespace {

namespace graphics = dobrelant::graphics;

// A portrait camera picture; the code sits on a white card in its middle.
constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr double kCardSide = 460;
constexpr double kCodeSide = 380;
// Frames before the card comes into view: a second at the demo's ten frames a second.
constexpr std::uint64_t kEmptyFrames = 10;
const graphics::Color kDesk{0.36, 0.27, 0.2, 1};

std::optional<graphics::Image> drawDesk(const graphics::Image* code) {
  auto context = graphics::BitmapContext::make(kWidth, kHeight);
  if (!context) return std::nullopt;
  context->fill({{0, 0}, {kWidth, kHeight}}, kDesk);
  if (code != nullptr) {
    const auto centred = [](double side) {
      return graphics::Rect{{(kWidth - side) / 2, (kHeight - side) / 2}, {side, side}};
    };
    context->fill(centred(kCardSide), graphics::Color::white());
    context->drawBitmap(*code->bitmap(), centred(kCodeSide));
  }
  return context->makeImage();
}

}  // namespace

std::optional<dobrelant::capture::VirtualCamera::Scene> codeOnDesk(std::string_view text) {
  const auto code = dobrelant::services::OpticalCodeGenerator().GenerateQRCode(text);
  if (!code) return std::nullopt;
  const auto empty = drawDesk(nullptr);
  const auto withCode = drawDesk(&*code);
  if (!empty || !withCode) return std::nullopt;
  return [empty = *empty, withCode = *withCode](std::uint64_t frame) { return frame < kEmptyFrames ? empty : withCode; };
}

}  // namespace demo
