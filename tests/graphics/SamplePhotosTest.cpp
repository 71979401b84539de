#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/graphics/ImageCodec.h"
#include "tests/graphics/TestImages.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace dobrelant::graphics {
namespace {

using dobrelant::testing::runCommand;
using dobrelant::testing::TempDir;

// Seed 26 makes a small (1200 x 1600) first photo, which keeps the test quick under sanitizers.
constexpr int kSeed = 26;

int render(const std::filesystem::path& folder, const std::string& count, int seed) {
  return runCommand(std::string(SAMPLE_PHOTOS_PROGRAM) + " " + folder.string() + " " + count + " " + std::to_string(seed));
}

double luminance(const Bitmap& bitmap, double x, double y) {
  const auto p = test::pixelAt(bitmap, static_cast<int>(x), static_cast<int>(y));
  return 0.0721 * p[0] + 0.7154 * p[1] + 0.2125 * p[2];
}

TEST(SamplePhotos, PhotosAreDeterministicAndCornersLieOnThePageEdge) {
  TempDir first, second;
  ASSERT_EQ(render(first.path(), "1", kSeed), 0);
  ASSERT_EQ(render(second.path(), "1", kSeed), 0);
  EXPECT_EQ(test::readBytes(first / "photo_01.jpg"), test::readBytes(second / "photo_01.jpg"));
  EXPECT_EQ(test::readBytes(first / "corners.json"), test::readBytes(second / "corners.json"));

  std::ifstream file(first / "corners.json");
  const auto index = nlohmann::json::parse(file);
  ASSERT_EQ(index["photos"].size(), 1u);
  const auto& entry = index["photos"][0];
  EXPECT_EQ(entry["file"], "photo_01.jpg");
  const auto photo = loadImageFile(first / "photo_01.jpg");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->pixelWidth(), entry["width"].get<int>());
  EXPECT_EQ(photo->pixelHeight(), entry["height"].get<int>());

  const auto& corners = entry["corners"];
  ASSERT_EQ(corners.size(), 4u);
  double cx = 0, cy = 0;
  for (const auto& c : corners) cx += c[0].get<double>() / 4, cy += c[1].get<double>() / 4;
  // Listed clockwise from the top-left on screen: top-left is above bottom-left, left of top-right.
  EXPECT_LT(corners[0][0].get<double>(), corners[1][0].get<double>());
  EXPECT_LT(corners[0][1].get<double>(), corners[3][1].get<double>());
  EXPECT_LT(corners[3][0].get<double>(), corners[2][0].get<double>());
  for (const auto& c : corners) {
    const double x = c[0].get<double>(), y = c[1].get<double>();
    const double inX = x + (cx - x) * 0.03, inY = y + (cy - y) * 0.03;
    const double outX = x - (cx - x) * 0.03, outY = y - (cy - y) * 0.03;
    EXPECT_GT(luminance(*photo->bitmap(), inX, inY), luminance(*photo->bitmap(), outX, outY) + 30)
        << "paper inside the corner at " << x << "," << y << ", darker surface outside it";
  }
}

TEST(SamplePhotos, RefusesBadArguments) {
  TempDir dir;
  EXPECT_EQ(runCommand(std::string(SAMPLE_PHOTOS_PROGRAM)), 2);
  EXPECT_EQ(render(dir.path(), "0", 1), 2);
  EXPECT_EQ(render(dir.path(), "many", 1), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "corners.json"));
}

}  // namespace
}  // namespace dobrelant::graphics
