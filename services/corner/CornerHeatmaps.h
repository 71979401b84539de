#pragma once
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace dobrelant::services {

inline constexpr int cornerHeatmapSide = 128;
inline constexpr std::size_t cornerHeatmapCells = static_cast<std::size_t>(cornerHeatmapSide) * cornerHeatmapSide;
inline constexpr std::size_t cornerHeatmapValues = 4 * cornerHeatmapCells;

// The strongest cell of each of the four heat maps (the first of equal maxima; a NaN never wins),
// as the top-left corner of that cell scaled to an image of the given size, in map order.
// nullopt unless there are exactly four maps of 128 x 128 values.
std::optional<std::vector<graphics::Point>> heatmapPeaks(std::span<const float> heatmaps, graphics::Size imageSize);

}  // namespace dobrelant::services
