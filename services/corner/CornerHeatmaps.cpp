#include "services/corner/CornerHeatmaps.h"

namespace dobrelant::services {

std::optional<std::vector<graphics::Point>> heatmapPeaks(std::span<const float> heatmaps, graphics::Size imageSize) {
  if (heatmaps.size() != cornerHeatmapValues) return std::nullopt;
  std::vector<graphics::Point> peaks;
  peaks.reserve(4);
  for (std::size_t map = 0; map < 4; ++map) {
    const auto cells = heatmaps.subspan(map * cornerHeatmapCells, cornerHeatmapCells);
    std::size_t best = 0;
    for (std::size_t index = 1; index < cells.size(); ++index) {
      if (cells[index] > cells[best]) best = index;
    }
    const auto column = static_cast<double>(best % cornerHeatmapSide);
    const auto row = static_cast<double>(best / cornerHeatmapSide);
    peaks.push_back({imageSize.width * column / cornerHeatmapSide, imageSize.height * row / cornerHeatmapSide});
  }
  return peaks;
}

}  // namespace dobrelant::services
