/*
 * Drives a full camera screen: shows a frame, waits for the engine and the live outline, requires
 * an outline error below 0.03, then takes a screenshot.
 */
#include <gtest/gtest.h>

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

  EXPECT_LT(driver.outlineError(*screen), 0.03);
  driver.nextFrame(*screen);
  driver.review.screenshot("camera_live_outline.png");
}
