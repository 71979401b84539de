/*
 * Checks how four 128 x 128 corner heat maps become image points, how corners are put in order,
 * and which rectangle stands in when there is no detection. Each map's peak cell is scaled to the
 * image size; orderCorners then arranges the peaks whatever map they came from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "services/corner/CornerHeatmaps.h"
#include "services/corner/CornerInferenceEngine.h"

namespace dobrelant::services {
namespace {

using graphics::Point;
using Points = std::vector<Point>;

// Four heat maps of zeros with a single 1 in the given cell of each map.
std::vector<float> peaksAt(std::initializer_list<std::size_t> cells) {
  std::vector<float> maps(cornerHeatmapValues, 0.0f);
  std::size_t map = 0;
  // The i-th cell listed goes into the i-th map, so a map starts at its index times
  // cornerHeatmapCells.
  for (std::size_t cell : cells) maps[map++ * cornerHeatmapCells + cell] = 1.0f;
  return maps;
}

Points detect(const std::vector<float>& maps, graphics::Size size) {
  auto peaks = heatmapPeaks(maps, size);
  EXPECT_TRUE(peaks);
  return peaks ? CornerInferenceEngine::orderCorners(*peaks) : Points{};
}

TEST(CornerHeatmaps, CornerCellsBecomeCornersWhateverTheMapOrder) {
  const graphics::Size size{1000, 800};
  // Cell 127 is the last column: 127 × 1000 / 128 = 992.1875, and the last row gives 127 × 800 /
  // 128 = 793.75.
  const Points expected{{0, 0}, {992.1875, 0}, {992.1875, 793.75}, {0, 793.75}};
  constexpr std::size_t topLeft = 0, topRight = 127, bottomRight = 16383, bottomLeft = 127 * 128;
  std::vector<std::size_t> order{topLeft, topRight, bottomRight, bottomLeft};
  // next_permutation only walks all 24 orders when it starts from the sorted one.
  std::sort(order.begin(), order.end());
  do {
    EXPECT_EQ(detect(peaksAt({order[0], order[1], order[2], order[3]}), size), expected);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(CornerHeatmaps, TiesNaNsAndSharedPeaks) {
  const graphics::Size size{1000, 800};
  // All equal: the first cell, (0, 0), for every map.
  EXPECT_EQ(heatmapPeaks(std::vector<float>(cornerHeatmapValues, 0.5f), size), Points(4, Point{0, 0}));

  // Two equal maxima: the first wins. A NaN never does.
  auto maps = peaksAt({129, 129, 129, 129});
  // Cell 200 of map 0 equals its peak at cell 129, which comes first and so must win.
  maps[200] = 1.0f;
  // The NaN in map 1 lies before its peak at cell 129 and must not be taken.
  maps[cornerHeatmapCells + 50] = std::nanf("");
  const auto peaks = *heatmapPeaks(maps, size);
  EXPECT_EQ(peaks[0], (Point{1000.0 * 1 / 128, 800.0 * 1 / 128}));
  EXPECT_EQ(peaks[1], peaks[0]);

  // Two maps in the same cell: that point fills two roles.
  const auto corners = detect(peaksAt({0, 0, 16383, 127}), size);
  EXPECT_EQ(corners[0], (Point{0, 0}));
  EXPECT_EQ(corners[3], (Point{0, 0}));
}

TEST(CornerHeatmaps, OnlyFourFullMapsAreDecoded) {
  // 65535 and 65537 are one short of and one past four full maps; three maps are too few.
  for (std::size_t count : {0ul, 65535ul, 65537ul, 3 * cornerHeatmapCells}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(heatmapPeaks(std::vector<float>(count, 0.0f), {100, 100}));
  }
}

TEST(CornerOrdering, SortsFourPointsAndLeavesOtherCountsAlone) {
  const Points shuffled{{90, 95}, {10, 5}, {5, 90}, {95, 10}};
  // The expected order is top-left, top-right, bottom-right, bottom-left.
  EXPECT_EQ(CornerInferenceEngine::orderCorners(shuffled), (Points{{10, 5}, {95, 10}, {90, 95}, {5, 90}}));
  const Points three{{9, 9}, {1, 1}, {5, 0}};
  const Points five{{9, 9}, {1, 1}, {5, 0}, {0, 5}, {3, 3}};
  EXPECT_EQ(CornerInferenceEngine::orderCorners(three), three);
  EXPECT_EQ(CornerInferenceEngine::orderCorners(five), five);
  EXPECT_EQ(CornerInferenceEngine::orderCorners({}), Points{});
}

TEST(CornerOrdering, KeepsAllFourCornersOfAPageTurnedNear45Degrees) {
  // By x + y and y - x alone, (900, 450) would be both top-right and bottom-right and (120, 420)
  // both top-left and bottom-left: two real corners lost.
  const Points turned{{500, 100}, {900, 450}, {520, 800}, {120, 420}};
  const Points clockwise{{120, 420}, {500, 100}, {900, 450}, {520, 800}};
  std::vector<std::size_t> order{0, 1, 2, 3};
  do {
    const Points shuffled{turned[order[0]], turned[order[1]], turned[order[2]], turned[order[3]]};
    EXPECT_EQ(CornerInferenceEngine::orderCorners(shuffled), clockwise);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(CornerFallback, IsTheImagesRectangleInPoints) {
  EXPECT_EQ(CornerInferenceEngine::fallbackCorners(nullptr), (Points{{0, 0}, {256, 0}, {256, 256}, {0, 256}}));
  auto bitmap = std::make_shared<graphics::Bitmap>(400, 300);
  const graphics::Image sideways(bitmap, 2.0, graphics::Orientation::right);
  // 400 × 300 pixels at scale 2 is 200 × 150 points, turned right to 150 wide and 200 high.
  EXPECT_EQ(CornerInferenceEngine::fallbackCorners(&sideways), (Points{{0, 0}, {150, 0}, {150, 200}, {0, 200}}));
  const graphics::Image empty;
  EXPECT_EQ(CornerInferenceEngine::fallbackCorners(&empty), Points(4, Point{0, 0}));
}

}  // namespace
}  // namespace dobrelant::services
