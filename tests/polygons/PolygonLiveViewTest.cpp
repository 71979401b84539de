#include <gtest/gtest.h>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Rendering.h"
#include "screens/polygons/PolygonCropView.h"
#include "screens/polygons/PolygonLiveView.h"
#include "tests/ui/Pixels.h"

using namespace dobrelant;
using dobrelant::testing::near;
using dobrelant::testing::pixelAt;
using dobrelant::testing::Rgba;

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kDimmedRed{128, 0, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

// A red 300 x 400 picture with the overlay over it, as the camera screen lays them.
class LiveOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    screen->setBackgroundColor(graphics::Color{1, 0, 0, 1});
    overlay->setBackgroundColor(graphics::Color::clear());
    screen->addSubview(overlay);
  }
  graphics::Image render() { return ui::renderView(*screen); }

  std::shared_ptr<ui::View> screen = ui::View::make(graphics::Rect{{0, 0}, {300, 400}});
  std::shared_ptr<screens::PolygonLiveView> overlay =
      ui::View::make<screens::PolygonLiveView>(graphics::Rect{{0, 0}, {300, 400}});
};

TEST_F(LiveOverlay, AFreshOverlayDimsAroundTheDefaultQuadrilateralAndStrokesIt) {
  EXPECT_EQ(overlay->cropVertices,
            (std::vector<graphics::Point>{{50, 100}, {150, 100}, {200, 200}, {100, 250}}));
  const auto picture = render();
  EXPECT_TRUE(near(pixelAt(picture, 120, 170), kRed)) << pixelAt(picture, 120, 170);
  EXPECT_TRUE(near(pixelAt(picture, 10, 10), kDimmedRed)) << pixelAt(picture, 10, 10);
  EXPECT_TRUE(near(pixelAt(picture, 250, 300), kDimmedRed));
  EXPECT_TRUE(near(pixelAt(picture, 100, 100), kWhite, 40)) << pixelAt(picture, 100, 100);
}

TEST_F(LiveOverlay, GuideRectangleVerticesLeaveExactlyThatRectangleClear) {
  overlay->cropVertices = screens::PolygonCropView::rectToPoints({{30, 30}, {200, 300}});
  overlay->setNeedsDisplay();
  const auto picture = render();
  struct Probe {
    double x, y;
    Rgba expected;
  };
  for (const Probe& p : {Probe{33, 33, kRed}, Probe{226, 326, kRed}, Probe{26, 100, kDimmedRed},
                         Probe{234, 100, kDimmedRed}, Probe{100, 26, kDimmedRed}, Probe{100, 334, kDimmedRed},
                         Probe{100, 30, kWhite}, Probe{230, 200, kWhite}}) {
    EXPECT_TRUE(near(pixelAt(picture, p.x, p.y), p.expected, 40))
        << "at (" << p.x << ", " << p.y << "): " << pixelAt(picture, p.x, p.y);
  }
}

TEST_F(LiveOverlay, FewerThanThreeVerticesDimEverythingAndStrokeNothing) {
  for (const auto& vertices : {std::vector<graphics::Point>{{50, 50}, {250, 350}}, std::vector<graphics::Point>{}}) {
    overlay->cropVertices = vertices;
    overlay->setNeedsDisplay();
    const auto picture = render();
    for (const graphics::Point p : {graphics::Point{50, 50}, graphics::Point{150, 200}, graphics::Point{250, 350}}) {
      EXPECT_TRUE(near(pixelAt(picture, p.x, p.y), kDimmedRed)) << pixelAt(picture, p.x, p.y);
    }
  }
}

TEST_F(LiveOverlay, NewVerticesShowOnlyAfterARedrawRequest) {
  const auto before = render();
  overlay->cropVertices = screens::PolygonCropView::rectToPoints({{0, 0}, {300, 400}});
  const auto unchanged = render();
  EXPECT_EQ(pixelAt(unchanged, 10, 10), pixelAt(before, 10, 10));
  overlay->setNeedsDisplay();
  EXPECT_TRUE(near(pixelAt(render(), 10, 10), kRed));
}

}  // namespace
