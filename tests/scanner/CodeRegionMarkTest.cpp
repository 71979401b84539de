#include <gtest/gtest.h>

#include "platform/graphics/ImageRenderer.h"
#include "screens/scanner/CodeRegionMark.h"

using namespace dobrelant;
using graphics::Rect;
using screens::previewRectInImage;

namespace {

struct Mapping {
  const char* name;
  Rect preview;
  Rect video;
  graphics::Size image;
  std::optional<Rect> expected;
};

class PreviewRectInImage : public ::testing::TestWithParam<Mapping> {};

TEST_P(PreviewRectInImage, FollowsTheAspectFitOfThePreview) {
  const Mapping& m = GetParam();
  const auto mapped = previewRectInImage(m.preview, m.video, m.image);
  ASSERT_EQ(mapped.has_value(), m.expected.has_value());
  if (!mapped) return;
  EXPECT_NEAR(mapped->minX(), m.expected->minX(), 1e-9);
  EXPECT_NEAR(mapped->minY(), m.expected->minY(), 1e-9);
  EXPECT_NEAR(mapped->width(), m.expected->width(), 1e-9);
  EXPECT_NEAR(mapped->height(), m.expected->height(), 1e-9);
}

// A 600 x 800 frame fitted into a 390 x 844 preview lands at (0, 162) with 390 x 520 points.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewRectInImage,
    ::testing::Values(
        Mapping{"CodeBelowTheTopBorder", {{39, 214}, {117, 104}}, {{0, 162}, {390, 520}}, {600, 800},
                Rect{{60, 80}, {180, 160}}},
        Mapping{"CodeRightOfTheSideBorder", {{150, 0}, {100, 50}}, {{50, 0}, {300, 400}}, {600, 800},
                Rect{{200, 0}, {200, 100}}},
        Mapping{"TheWholePreviewMarksTheWholeFrame", {{0, 0}, {390, 844}}, {{0, 162}, {390, 520}}, {600, 800},
                Rect{{0, 0}, {600, 800}}},
        Mapping{"APartInTheBorderIsCutOff", {{0, 100}, {100, 100}}, {{0, 162}, {390, 520}}, {780, 1040},
                Rect{{0, 0}, {200, 76}}},
        Mapping{"ARectangleWhollyInTheBorderMarksNothing", {{0, 0}, {390, 100}}, {{0, 162}, {390, 520}}, {600, 800},
                std::nullopt},
        Mapping{"AVideoWithoutAreaMapsNothing", {{0, 0}, {10, 10}}, {{0, 0}, {0, 0}}, {600, 800}, std::nullopt},
        Mapping{"AnImageWithoutPixelsMapsNothing", {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}, {0, 0}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkRegion, NoImageGivesNoResultAndTheMarkIsRedOverThePicture) {
  EXPECT_FALSE(screens::markRegion(std::nullopt, Rect{{0, 0}, {1, 1}}));
  EXPECT_FALSE(screens::markRegion(graphics::Image{}, Rect{{0, 0}, {1, 1}}));

  // The image is drawn at the screen's scale; at 3 the frame is magnified by threads of its own.
  const double screenScale = graphics::mainScreenScale();
  for (const double scale : {1.0, 3.0}) {
    SCOPED_TRACE(scale);
    graphics::setMainScreenScale(scale);
    const auto plain = screens::placeholderFrame({40, 30});
    const auto marked = screens::markRegion(plain, Rect{{10, 10}, {20, 10}});
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->size(), (graphics::Size{40, 30}));
    EXPECT_EQ(marked->scale(), scale);
    auto pixel = [&](double x, double y) {
      return marked->bitmap()->row(static_cast<int>(y * scale)) + static_cast<int>(x * scale) * 4;
    };
    EXPECT_EQ(pixel(20, 15)[2], 112);  // red at 0.3 over the 0.2 grey: 0.3 + 0.7 x 0.2
    EXPECT_EQ(pixel(20, 15)[1], 36);
    EXPECT_EQ(pixel(10, 15)[2], 255);  // the 5-point stroke on the edge
    EXPECT_EQ(pixel(2, 2)[2], 51);     // untouched grey
    EXPECT_EQ(pixel(39.9, 29.9)[2], 51);
    const auto unmarked = screens::markRegion(plain, std::nullopt);
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(unmarked->bitmap()->row(static_cast<int>(15 * scale))[static_cast<int>(20 * scale) * 4 + 2], 51);
  }
  graphics::setMainScreenScale(screenScale);
}

}  // namespace
