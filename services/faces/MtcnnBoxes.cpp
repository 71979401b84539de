#include "services/faces/MtcnnBoxes.h"

#include <algorithm>

namespace dobrelant::faces {
namespace {

constexpr double kCellSize = 12;
constexpr double kScaleFactor = 0.709;

float area(const MtcnnBox& box) { return std::max(0.0f, box.width()) * std::max(0.0f, box.height()); }

}  // namespace

std::vector<MtcnnBox> nonMaximumSuppression(std::vector<MtcnnBox> boxes, float threshold, OverlapMeasure measure) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const MtcnnBox& a, const MtcnnBox& b) { return a.score > b.score; });
  std::vector<MtcnnBox> kept;
  std::vector<bool> dropped(boxes.size(), false);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (dropped[i]) continue;
    kept.push_back(boxes[i]);
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      if (dropped[j]) continue;
      const float w = std::min(boxes[i].x2, boxes[j].x2) - std::max(boxes[i].x1, boxes[j].x1);
      const float h = std::min(boxes[i].y2, boxes[j].y2) - std::max(boxes[i].y1, boxes[j].y1);
      if (w <= 0 || h <= 0) continue;
      const float overlap = w * h;
      const float base = measure == OverlapMeasure::unionArea ? area(boxes[i]) + area(boxes[j]) - overlap
                                                              : std::min(area(boxes[i]), area(boxes[j]));
      if (base > 0 && overlap / base > threshold) dropped[j] = true;
    }
  }
  return kept;
}

void applyRegression(std::vector<MtcnnBox>& boxes) {
  for (MtcnnBox& box : boxes) {
    const float w = box.width(), h = box.height();
    box.x1 += box.regression[0] * w;
    box.y1 += box.regression[1] * h;
    box.x2 += box.regression[2] * w;
    box.y2 += box.regression[3] * h;
  }
}

void makeSquare(std::vector<MtcnnBox>& boxes) {
  for (MtcnnBox& box : boxes) {
    const float side = std::max(box.width(), box.height());
    const float cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
    box.x1 = cx - side / 2;
    box.y1 = cy - side / 2;
    box.x2 = box.x1 + side;
    box.y2 = box.y1 + side;
  }
}

std::vector<double> pyramidScales(int width, int height, double minFacePixels) {
  std::vector<double> scales;
  const double shorter = std::min(width, height);
  if (!(minFacePixels > 0)) return scales;
  for (double scale = kCellSize / minFacePixels; shorter * scale >= kCellSize; scale *= kScaleFactor) {
    scales.push_back(scale);
  }
  return scales;
}

}  // namespace dobrelant::faces
