#define ZX_USE_UTF8
#include "tests/capture/CodeScenes.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace dobrelant::testing {

namespace {
void paint(graphics::Bitmap& b, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
  std::uint8_t* p = b.row(y) + x * 4;
  p[0] = bl;
  p[1] = g;
  p[2] = r;
  p[3] = 255;
}
}  // namespace

graphics::Image codeScene(const std::string& format, const std::string& text, graphics::Size size,
                          graphics::Rect where) {
  const int w = static_cast<int>(size.width);
  const int h = static_cast<int>(size.height);
  auto bitmap = std::make_shared<graphics::Bitmap>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) paint(*bitmap, x, y, 255, 255, 255);
  }
  const auto matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormatFromString(format))
                          .setMargin(0)
                          .encode(text, static_cast<int>(where.width()), static_cast<int>(where.height()));
  for (int y = 0; y < static_cast<int>(where.height()); ++y) {
    for (int x = 0; x < static_cast<int>(where.width()); ++x) {
      const int mx = x * matrix.width() / static_cast<int>(where.width());
      const int my = y * matrix.height() / static_cast<int>(where.height());
      if (matrix.get(mx, my)) paint(*bitmap, static_cast<int>(where.minX()) + x, static_cast<int>(where.minY()) + y, 0, 0, 0);
    }
  }
  return graphics::Image(bitmap);
}

graphics::Image redOverBlue(int width, int height) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (y < height / 2) paint(*bitmap, x, y, 255, 0, 0);
      else paint(*bitmap, x, y, 0, 0, 255);
    }
  }
  return graphics::Image(bitmap);
}

std::shared_ptr<capture::VirtualCamera> cameraShowing(graphics::Image picture, capture::VirtualCamera::Options options) {
  return std::make_shared<capture::VirtualCamera>([picture](std::uint64_t) { return picture; }, std::move(options));
}

}  // namespace dobrelant::testing
