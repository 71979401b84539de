#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "services/faces/FaceMatching.h"

using namespace dobrelant::faces;
using nlohmann::json;

namespace {

constexpr const char* kTag = "DL_HumanFaceHelper";

std::shared_ptr<const FaceData> face(std::vector<double> embedding, std::string gender = "Male",
                                     std::vector<double> landmarks = std::vector<double>(10, 0.5)) {
  return std::make_shared<const FaceData>(FaceData{0, {}, {}, std::move(embedding), std::move(landmarks),
                                                   std::move(gender), -1});
}

json body(const FaceAnswer& answer) { return json::parse(answer.json); }

FaceAnswer matchPair(std::shared_ptr<const FaceData> a, std::shared_ptr<const FaceData> b) {
  FaceDataStore store;
  store.store(1, {std::move(a)});
  store.store(2, {std::move(b)});
  return matchFaces(store, 1, 0, 2, 0, kTag);
}

}  // namespace

TEST(MatchFaces, WorkedExamplesOfTheScore) {
  struct Case {
    const char* name;
    std::vector<double> a, b;
    std::int64_t accuracy;
  };
  const Case cases[] = {
      {"identical", {1, 2, 3}, {1, 2, 3}, 100},
      {"opposite", {1, 2, 3}, {-1, -2, -3}, 10},
      {"orthogonal", {1, 0, 0}, {0, 1, 0}, 55},
      {"scaled copy", {1, 2, 3}, {2.5, 5, 7.5}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceAnswer answer = matchPair(face(c.a), face(c.b));
    EXPECT_TRUE(answer.completed);
    EXPECT_EQ(body(answer), json({{"STATUS", true}, {"DESCRIPTION", "SUCCESS"}, {"ACCURACY", c.accuracy}}));
  }
}

TEST(MatchFaces, LandmarksAddATenthOfTheScore) {
  std::vector<double> moved(10, 0.5);
  moved[4] += 0.5;
  const auto a = face({1, 0}), b = face({1, 0}, "Male", moved);
  EXPECT_NEAR(matchScore(*a, *b), 0.9 + 0.1 * std::exp(-0.5 * std::sqrt(0.05)), 1e-12);
  EXPECT_EQ(body(matchPair(a, b))["ACCURACY"], 99);
}

TEST(MatchFaces, TheSameFaceOnBothSidesMatchesFully) {
  FaceDataStore store;
  store.store(5, {face({0.3, -0.2, 0.9})});
  EXPECT_EQ(body(matchFaces(store, 5, 0, 5, 0, kTag))["ACCURACY"], 100);
}

TEST(MatchFaces, LookupFailuresInTheirOrder) {
  FaceDataStore store;
  store.store(1, {face({1}), face({1})});
  store.store(2, {face({1})});
  store.store(3, {});
  struct Case {
    std::int64_t firstId, firstIndex, secondId, secondIndex;
    const char* description;
  };
  const Case cases[] = {
      {9, 0, 2, 5, "No face data stored for document ID 9"},  // the first side is reported first
      {1, 0, 3, 0, "No face data stored for document ID 3"},  // an empty stored list counts as none
      {1, 2, 2, 0, "Invalid face index for document ID 1"},   // index equal to the length
      {1, -1, 2, 0, "Invalid face index for document ID 1"},
      {1, 1, 2, 1, "Invalid face index for document ID 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const FaceAnswer answer = matchFaces(store, c.firstId, c.firstIndex, c.secondId, c.secondIndex, kTag);
    EXPECT_FALSE(answer.completed);
    EXPECT_EQ(body(answer), json({{"STATUS", false}, {"DESCRIPTION", c.description}}));
  }
}

TEST(MatchFaces, AnEmbeddingWithoutDirectionFailsInsteadOfScoringNaN) {
  for (const auto& bad : {std::vector<double>{0, 0, 0}, std::vector<double>{NAN, 1, 1}, std::vector<double>{}}) {
    const FaceAnswer answer = matchPair(face({1, 2, 3}), face(bad));
    EXPECT_FALSE(answer.completed);
    const json parsed = body(answer);
    EXPECT_EQ(parsed["STATUS"], false);
    EXPECT_EQ(parsed["DESCRIPTION"], "Face embedding cannot be compared for document IDs 1 and 2");
  }
}

TEST(GenderRule, HighScoreOverridesAMismatch) {
  testing::internal::CaptureStdout();
  const FaceAnswer answer = applyGenderRule(0.95, "Male", "Female", kTag);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DL_HumanFaceHelperHigh score (95%) overrides gender mismatch.\n");
  EXPECT_TRUE(answer.completed);
  EXPECT_EQ(body(answer), json({{"STATUS", true}, {"DESCRIPTION", "SUCCESS"}, {"ACCURACY", 95}}));
}

TEST(GenderRule, ExactlyPointNineIsAccepted) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(body(applyGenderRule(0.9, "Female", "Male", kTag))["ACCURACY"], 90);
  testing::internal::GetCapturedStdout();
}

TEST(GenderRule, BelowPointNineTheScoreIsHalved) {
  testing::internal::CaptureStdout();
  const FaceAnswer answer = applyGenderRule(0.899, "Male", "Female", kTag);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DL_HumanFaceHelperGender mismatch: origna; accuracy 90 is reduced to 45 after penalty\n");
  EXPECT_TRUE(answer.completed);  // a completed comparison, though not a match
  const json parsed = body(answer);
  EXPECT_EQ(parsed["STATUS"], false);
  EXPECT_EQ(parsed["DESCRIPTION"], "Gender mismatch. Likely not the same person.");
  EXPECT_DOUBLE_EQ(parsed["FINAL_SCORE"].get<double>(), 0.4495);
  EXPECT_EQ(parsed["ACCURACY"], 45);
}

TEST(GenderRule, EqualOrMissingGendersAreAcceptedSilently) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(body(applyGenderRule(0.3, "Female", "Female", kTag))["ACCURACY"], 30);
  EXPECT_EQ(body(applyGenderRule(0.3, "", "Male", kTag))["STATUS"], true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Accuracy, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(accuracyOf(0.125), 13);  // exactly 12.5
  EXPECT_EQ(accuracyOf(0.124), 12);
  EXPECT_EQ(accuracyOf(0.1), 10);
}

TEST(FaceAnswers, AreCompactJson) {
  const FaceAnswer answer = detectionAnswer(7, {{1, -5, 20, 95, 140, "Female"}});
  EXPECT_EQ(answer.json.find_first_of(" \n\t"), std::string::npos);
  EXPECT_EQ(body(answer), json::parse(R"({"STATUS":true,"DESCRIPTION":"SUCCESS","IDENTIFIER":7,
      "DATA":[{"INDEX":1,"LEFT":-5,"TOP":20,"RIGHT":95,"BOTTOM":140,"GENDER":"Female"}]})"));
}
