// A host that shows a window made with the platform's defaults gets pages of the pixel size their
// page settings give at the resolution the page files record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/Window.h"
#include "screens/capture/CameraHelper.h"
#include "tests/capture/CaptureEntryFixture.h"
#include "tests/support/TestPaths.h"

using namespace dobrelant;
using services::ResizeMode;

namespace {

struct PageSize {
  const char* name;
  ResizeMode mode;
  int width;
  int height;
};

// A grey 300 x 400 photo: its shape, not its content, decides the page size.
graphics::Image photo() {
  auto bitmap = std::make_shared<graphics::Bitmap>(300, 400);
  std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), std::uint8_t{128});
  return graphics::Image(bitmap);
}

class DefaultScreenScale : public dobrelant::testing::CaptureEntryTest,
                           public ::testing::WithParamInterface<PageSize> {};

TEST_P(DefaultScreenScale, PagesSavedUnderADefaultWindowHaveThePageSizeAtScaleOne) {
  const PageSize& c = GetParam();
  // The fixture's pages: A6 at 100 dpi, 413 x 582 pixels.
  services::ImgHelper::shared().SetResizeMode(c.mode);
  graphics::setMainScreenScale(2);  // a value left by someone else, which showing the window replaces
  ui::Window window;
  window.makeKeyAndVisible();
  EXPECT_EQ(window.scale(), 1.0);
  EXPECT_EQ(graphics::mainScreenScale(), 1.0);

  screens::CameraHelper helper;
  helper.storeAcceptedImage(photo(), "Success");
  ASSERT_EQ(helper.Images().size(), 1u);
  const std::string path = helper.Images().front();
  const auto saved = graphics::loadImageFile(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixelWidth(), c.width);
  EXPECT_EQ(saved->pixelHeight(), c.height);
  if (dobrelant::testing::haveProgram("identify")) {
    std::string out;
    ASSERT_EQ(dobrelant::testing::runCommand("identify -units PixelsPerInch -format '%w %h %x' '" + path + "'", &out),
              0);
    EXPECT_EQ(out, std::to_string(c.width) + " " + std::to_string(c.height) + " 100");
  }
}

INSTANTIATE_TEST_SUITE_P(ResizeModes, DefaultScreenScale,
                         ::testing::Values(PageSize{"stretch", ResizeMode::stretch, 413, 582},
                                           PageSize{"aspectFit", ResizeMode::aspectFit, 413, 551},
                                           PageSize{"aspectFitPadded", ResizeMode::aspectFitPadded, 413, 582}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
