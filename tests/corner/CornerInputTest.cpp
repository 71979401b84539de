#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/ImageRenderer.h"
#include "services/corner/CornerInput.h"
#include "tests/corner/SyntheticPhoto.h"

namespace dobrelant::services {
namespace {

// The input as the plain filtered redraw makes it: the whole photo drawn into the square in one
// step. A 256 x 256 image is then taken over pixel for pixel.
std::vector<float> directInput(const graphics::Image& photo) {
  graphics::ImageRenderer renderer({cornerInputSide, cornerInputSide}, {.scale = 1, .opaque = false});
  const auto square = renderer.image([&](graphics::RendererContext& context) {
    context.draw(photo, {{0, 0}, {cornerInputSide, cornerInputSide}});
  });
  return cornerInputTensor(square).value();
}

struct LargePhoto {
  int width;
  int height;
  graphics::Orientation orientation;
};

class CornerInputOfLargePhotos : public ::testing::TestWithParam<LargePhoto> {};

// Large photos are averaged down before the filtered redraw, for speed: the model must still see
// the same picture, the page in the same place.
TEST_P(CornerInputOfLargePhotos, IsThePictureTheDirectRedrawMakes) {
  const auto [width, height, orientation] = GetParam();
  const testing::Quad page{{{0.12 * width, 0.1 * height}, {0.85 * width, 0.15 * height},
                            {0.8 * width, 0.9 * height}, {0.1 * width, 0.85 * height}}};
  const graphics::Image photo(testing::pagePhoto(width, height, page), 1.0, orientation);

  const auto staged = cornerInputTensor(photo);
  ASSERT_TRUE(staged);
  const auto direct = directInput(photo);
  ASSERT_EQ(staged->size(), direct.size());
  double sum = 0, largest = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) {
    const double difference = std::abs((*staged)[i] - direct[i]) * 255;
    sum += difference;
    largest = std::max(largest, difference);
  }
  EXPECT_LT(sum / static_cast<double>(direct.size()), 0.5) << "mean difference in grey levels";
  // Only pixels on the page's sharp edge differ more: a shift of a tenth of a pixel there is a
  // sixth of the edge's 155 grey levels.
  EXPECT_LE(largest, 26) << "largest difference in grey levels";
}

INSTANTIATE_TEST_SUITE_P(Sizes, CornerInputOfLargePhotos,
                         ::testing::Values(LargePhoto{4032, 3024, graphics::Orientation::up},
                                           LargePhoto{1920, 1080, graphics::Orientation::up},
                                           LargePhoto{4032, 3024, graphics::Orientation::right},
                                           LargePhoto{3000, 700, graphics::Orientation::up}));

}  // namespace
}  // namespace dobrelant::services
