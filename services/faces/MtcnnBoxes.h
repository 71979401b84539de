#pragma once
#include <array>
#include <vector>

namespace dobrelant::faces {

// A candidate face of the cascade, in pixels of the analysed image: corners (x1, y1)-(x2, y2), the
// network's face score, its box correction [dx1, dy1, dx2, dy2] in units of the box's width and
// height, and (from the last stage) five landmarks as [x1..x5, y1..y5] in pixels.
struct MtcnnBox {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float score = 0;
  std::array<float, 4> regression{};
  std::array<float, 10> landmarks{};

  float width() const { return x2 - x1; }
  float height() const { return y2 - y1; }
};

// Overlap measured against the union of two boxes, or against the smaller one (which also drops
// a small box lying inside a bigger one).
enum class OverlapMeasure { unionArea, minimumArea };

// Keeps the best-scoring boxes, dropping every box that overlaps a kept one by more than
// `threshold`. The result is ordered by score, best first.
std::vector<MtcnnBox> nonMaximumSuppression(std::vector<MtcnnBox> boxes, float threshold, OverlapMeasure measure);

// Moves each box's corners by its regression.
void applyRegression(std::vector<MtcnnBox>& boxes);

// Makes each box a square of its longer side about the same centre.
void makeSquare(std::vector<MtcnnBox>& boxes);

// The image scales of the first stage's pyramid: the first maps the smallest face to the 12-pixel
// cell, each next one is 0.709 times the last, down to where the shorter side still holds a cell.
std::vector<double> pyramidScales(int width, int height, double minFacePixels);

}  // namespace dobrelant::faces
