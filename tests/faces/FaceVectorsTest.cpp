#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "services/core/FaceHelperException.h"
#include "services/faces/FaceVectors.h"

using namespace dobrelant::faces;
using dobrelant::services::FaceHelperException;

TEST(L2Normalize, DividesByTheEuclideanLength) {
  const auto unit = l2Normalize(std::vector<double>{3, 4});
  ASSERT_EQ(unit.size(), 2u);
  EXPECT_DOUBLE_EQ(unit[0], 0.6);
  EXPECT_DOUBLE_EQ(unit[1], 0.8);
}

TEST(L2Normalize, GivesNothingForVectorsWithoutDirection) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<double>& v : {std::vector<double>{}, std::vector<double>{0, 0, 0},
                                       std::vector<double>{1, nan}}) {
    EXPECT_TRUE(l2Normalize(v).empty());
  }
}

TEST(CosineSimilarity, MeasuresTheAngle) {
  EXPECT_DOUBLE_EQ(cosineSimilarity(std::vector<double>{1, 0}, std::vector<double>{1, 0}), 1);
  EXPECT_DOUBLE_EQ(cosineSimilarity(std::vector<double>{1, 0}, std::vector<double>{0, 1}), 0);
  EXPECT_DOUBLE_EQ(cosineSimilarity(std::vector<double>{1, 2}, std::vector<double>{-2, -4}), -1);
  // Only the first vector's length counts; extra values of the second are not read.
  EXPECT_DOUBLE_EQ(cosineSimilarity(std::vector<double>{1}, std::vector<double>{1, 5}), 1);
}

TEST(Distances, PlainAndWeighted) {
  EXPECT_DOUBLE_EQ(euclideanDistance(std::vector<double>{0, 0}, std::vector<double>{3, 4}), 5);
  EXPECT_DOUBLE_EQ(weightedEuclideanDistance(std::vector<double>{0, 0}, std::vector<double>{3, 4},
                                             std::vector<double>{1, 0}),
                   3);
}

TEST(Distances, UnequalLengthsRaiseIllegalArgument) {
  try {
    euclideanDistance(std::vector<double>{1}, std::vector<double>{1, 2});
    FAIL();
  } catch (const FaceHelperException& e) {
    EXPECT_EQ(e.code, -203);
    EXPECT_EQ(e.Description, "Feature vectors must be of same length");
  }
  try {
    weightedEuclideanDistance(std::vector<double>{1, 2}, std::vector<double>{1, 2}, std::vector<double>{1});
    FAIL();
  } catch (const FaceHelperException& e) {
    EXPECT_EQ(e.code, -203);
    EXPECT_EQ(e.Description, "Vectors and weights must be of same length");
  }
}

TEST(LandmarkSimilarity, WeighsTheNoseBaseByPointTwo) {
  std::vector<double> a(10, 0.5), b(10, 0.5);
  b[4] += 0.5;  // nose-base x
  EXPECT_NEAR(landmarkSimilarity(a, b), std::exp(-0.5 * std::sqrt(0.2 * 0.25)), 1e-12);
  EXPECT_NEAR(landmarkSimilarity(a, b), 0.8942, 1e-4);
  EXPECT_DOUBLE_EQ(landmarkSimilarity(a, a), 1);
}

TEST(LandmarkSimilarity, EmptyOrUnweightedVectors) {
  EXPECT_EQ(landmarkSimilarity(std::vector<double>{}, std::vector<double>(10, 0)), 0);
  // Vectors of another length use the plain distance.
  EXPECT_NEAR(landmarkSimilarity(std::vector<double>{0, 0}, std::vector<double>{3, 4}), std::exp(-2.5), 1e-12);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(landmarkSimilarity(std::vector<double>{nan, 0}, std::vector<double>{0, 0}), 0);
}
