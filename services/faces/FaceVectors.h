#pragma once
#include <span>
#include <vector>

namespace dobrelant::faces {

// The weights of the ten landmark values (x, y of left eye, right eye, nose base, left and right
// mouth corner): the eyes say most about a face's layout, the mouth corners least.
inline constexpr double kLandmarkWeights[10] = {0.3, 0.3, 0.3, 0.3, 0.2, 0.2, 0.1, 0.1, 0.1, 0.1};

// The vector divided by its Euclidean length; empty when the vector is empty or its length is not
// greater than 0 (which includes a length that is not a number).
std::vector<double> l2Normalize(std::span<const double> v);

// (sum a_i b_i) / (|b| |a|) over the length of a; b must be at least as long as a.
double cosineSimilarity(std::span<const double> a, std::span<const double> b);

// Both throw FaceHelperException ILLEGAL_ARGUMENT when the lengths differ.
double euclideanDistance(std::span<const double> a, std::span<const double> b);
double weightedEuclideanDistance(std::span<const double> a, std::span<const double> b,
                                 std::span<const double> w);

// e^(-d/2) of the (weighted, for ten-value vectors) distance, in [0, 1]; 0 when either is empty.
double landmarkSimilarity(std::span<const double> a, std::span<const double> b);

}  // namespace dobrelant::faces
