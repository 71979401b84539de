#include "services/faces/FaceVectors.h"

#include <cmath>

#include "services/core/FaceHelperException.h"

namespace dobrelant::faces {

using services::FaceHelperException;

std::vector<double> l2Normalize(std::span<const double> v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  const double length = std::sqrt(sum);
  if (v.empty() || !(length > 0)) return {};
  std::vector<double> out(v.begin(), v.end());
  for (double& x : out) x /= length;
  return out;
}

double cosineSimilarity(std::span<const double> a, std::span<const double> b) {
  double dot = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    dot += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  return dot / (std::sqrt(bb) * std::sqrt(aa));
}

double euclideanDistance(std::span<const double> a, std::span<const double> b) {
  if (a.size() != b.size()) {
    throw FaceHelperException(FaceHelperException::ILLEGAL_ARGUMENT, "Feature vectors must be of same length");
  }
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

double weightedEuclideanDistance(std::span<const double> a, std::span<const double> b,
                                 std::span<const double> w) {
  if (a.size() != b.size() || a.size() != w.size()) {
    throw FaceHelperException(FaceHelperException::ILLEGAL_ARGUMENT,
                              "Vectors and weights must be of same length");
  }
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += w[i] * (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

double landmarkSimilarity(std::span<const double> a, std::span<const double> b) {
  if (a.empty() || b.empty()) return 0;
  const bool weighted = a.size() == std::size(kLandmarkWeights) && b.size() == std::size(kLandmarkWeights);
  const double d = weighted ? weightedEuclideanDistance(a, b, kLandmarkWeights) : euclideanDistance(a, b);
  const double similarity = std::exp(-0.5 * d);
  if (std::isnan(similarity) || similarity < 0) return 0;
  return similarity > 1 ? 1 : similarity;
}

}  // namespace dobrelant::faces
