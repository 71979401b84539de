#include <gtest/gtest.h>

#include <cmath>

#include "screens/polygons/PolygonLiveView.h"
#include "tests/camera/CameraDriver.h"

using namespace dobrelant;
using dobrelant::testing::CameraDriver;

TEST(LiveOutline, ConvergesOntoThePageTheCameraFilms) {
  CameraDriver driver;
  auto screen = driver.presentCameraScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(driver.nextFrame(*screen));
  ASSERT_TRUE(driver.waitForEngine(*screen));
  ASSERT_TRUE(driver.waitForOutline(*screen));

  const auto outline = screen->polygonLiveView()->cropVertices;
  const auto truth = driver.pageCornersInFrameView(*screen);
  ASSERT_EQ(outline.size(), 4u);
  const double diagonal = std::hypot(truth[2].x - truth[0].x, truth[2].y - truth[0].y);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(std::hypot(outline[i].x - truth[i].x, outline[i].y - truth[i].y), 0.03 * diagonal)
        << "outline (" << outline[i].x << ", " << outline[i].y << ") page (" << truth[i].x << ", " << truth[i].y << ")";
  }
  driver.nextFrame(*screen);
  driver.review.screenshot("camera_live_outline.png");
}
