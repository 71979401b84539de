#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/graphics/Image.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::testing {

// Starts every test from the library's initial state: fresh native settings, the shared
// ImgHelper's defaults, empty texts, no output folder, and a private documents folder.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  TempDir documents;
  TempDir work;
};

// A bitmap of one colour (blue, green, red; opaque) with a differently coloured top-left block.
graphics::Image markedImage(int width, int height, graphics::Orientation orientation = graphics::Orientation::up,
                            double scale = 1.0);

// Blue, green, red, alpha of one pixel.
std::vector<int> pixelAt(const graphics::Image& image, int x, int y);


}  // namespace dobrelant::testing
