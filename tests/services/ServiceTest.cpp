#include "tests/services/ServiceTest.h"

#include <algorithm>
#include <cstdlib>

#include "native/bridge/IImageHelper.h"
#include "platform/graphics/ImageRenderer.h"
#include "services/core/Config.h"
#include "services/core/OutputPathStore.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::testing {

void ServiceTest::SetUp() {
  ::setenv("DOBRELANT_DOCUMENTS_DIR", documents.path().c_str(), 1);
  native::IImageHelper fresh;
  auto& helper = services::ImgHelper::shared();
  helper.SetResizeMode(services::ResizeMode::aspectFit);
  helper.setTag("DL_ImageHelper");
  services::ImgHelper::setLastError("");
  services::Config::CaptureSupport::setLastLogInfo("");
  services::outputpath::store("");
  graphics::setMainScreenScale(1);
}

void ServiceTest::TearDown() { ::unsetenv("DOBRELANT_DOCUMENTS_DIR"); }

graphics::Image markedImage(int width, int height, graphics::Orientation orientation, double scale) {
  auto bitmap = std::make_shared<graphics::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      const bool mark = x < width / 4 && y < height / 4;
      p[0] = mark ? 0 : 200;   // blue
      p[1] = mark ? 0 : 60;    // green
      p[2] = mark ? 255 : 20;  // red
      p[3] = 255;
    }
  }
  return graphics::Image(std::move(bitmap), scale, orientation);
}

std::vector<int> pixelAt(const graphics::Image& image, int x, int y) {
  const std::uint8_t* p = image.bitmap()->row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace dobrelant::testing
