#include "tests/scanner/PrintedCodes.h"

#include <gtest/gtest.h>

#include <mutex>
#include <cmath>
#include <numbers>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "services/codes/OpticalCodeGenerator.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::testing {

namespace {

// The text travels in single quotes; the tests' texts hold none.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string encoderCommand(const PrintedCode& code, const std::filesystem::path& out) {
  const std::string target = quoted(out.string());
  switch (code.maker) {
    case CodeMaker::qrencode: return "qrencode -s 6 -m 4 -o " + target + " " + quoted(code.text);
    case CodeMaker::zintCode128: return "zint -b 20 --scale=2 -o " + target + " -d " + quoted(code.text);
    case CodeMaker::zintEAN13:
    case CodeMaker::zintEAN8: return "zint -b 13 --scale=2 -o " + target + " -d " + quoted(code.text);
    case CodeMaker::generatorQR:
    case CodeMaker::generatorCode128: break;
  }
  return {};
}

}  // namespace

graphics::Image makeCode(const PrintedCode& code, const TempDir& scratch) {
  services::OpticalCodeGenerator generator;
  std::optional<graphics::Image> image;
  if (code.maker == CodeMaker::generatorQR) {
    image = generator.GenerateQRCode(code.text);
  } else if (code.maker == CodeMaker::generatorCode128) {
    image = generator.GenerateBarcode(code.text);
  } else {
    const auto out = scratch / (code.name + ".png");
    std::string output;
    EXPECT_EQ(runCommand(encoderCommand(code, out) + " 2>&1", &output), 0) << output;
    image = graphics::loadImageFile(out);
  }
  EXPECT_TRUE(image && !image->empty()) << code.name;
  return image.value_or(graphics::Image{});
}

graphics::Image printedPage(const graphics::Image& code, graphics::Size size, double degrees, graphics::Point centre,
                            double codeWidth) {
  const graphics::Size codeSize = code.size();
  const double codeHeight = codeSize.width > 0 ? codeWidth * codeSize.height / codeSize.width : 0;
  return graphics::ImageRenderer(size, {.scale = 1, .opaque = true}).image([&](graphics::RendererContext& context) {
    context.fill({{0, 0}, size}, {0.45, 0.42, 0.4, 1});
    context.translate(size.width * centre.x, size.height * centre.y);
    context.rotate(degrees * std::numbers::pi / 180);
    const double pageWidth = codeWidth * 1.6;
    const double pageHeight = std::max(codeHeight * 1.6, pageWidth * 1.2);
    context.fill({{-pageWidth / 2, -pageHeight / 2}, {pageWidth, pageHeight}}, graphics::Color::white());
    context.draw(code, {{-codeWidth / 2, -codeHeight / 2}, {codeWidth, codeHeight}});
  });
}

// The scene runs on the session's queue while the test swaps the picture on the main thread.
struct SwitchableCamera::Picture {
  std::mutex mutex;
  graphics::Image image;
};

SwitchableCamera::SwitchableCamera(graphics::Image first) : picture_(std::make_shared<Picture>()) {
  picture_->image = std::move(first);
  camera_ = std::make_shared<capture::VirtualCamera>(
      [picture = picture_](std::uint64_t) {
        std::lock_guard guard(picture->mutex);
        return picture->image;
      },
      capture::VirtualCamera::Options{});
}

void SwitchableCamera::show(graphics::Image image) {
  std::lock_guard guard(picture_->mutex);
  picture_->image = std::move(image);
}

}  // namespace dobrelant::testing
