#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/faces/FaceDetection.h"

using namespace dobrelant::faces;
using dobrelant::foundation::PlatformError;
using dobrelant::graphics::Bitmap;
using dobrelant::graphics::Image;
using dobrelant::graphics::Orientation;
using dobrelant::graphics::Point;
using dobrelant::vision::DetectedFace;
using nlohmann::json;

namespace {

Image blank(int width, int height, Orientation orientation = Orientation::up) {
  return Image(std::make_shared<Bitmap>(width, height), 1, orientation);
}

DetectedFace faceAt(double x, double y, double w, double h) {
  DetectedFace face;
  face.frame = {{x, y}, {w, h}};
  face.leftEye = Point{x + 0.3 * w, y + 0.4 * h};
  face.rightEye = Point{x + 0.7 * w, y + 0.4 * h};
  face.noseBase = Point{x + 0.5 * w, y + 0.6 * h};
  face.leftMouth = Point{x + 0.35 * w, y + 0.8 * h};
  face.rightMouth = Point{x + 0.65 * w, y + 0.8 * h};
  return face;
}

// Describes every face alike, remembering the sizes of the aligned crops it was shown.
struct FakeDescriber {
  std::vector<std::pair<int, int>> seen;
  bool fail = false;
  DescribeFace function() {
    return [this](const Image& aligned, const DetectedFace&) -> std::optional<FaceTraits> {
      seen.emplace_back(aligned.pixelWidth(), aligned.pixelHeight());
      if (fail) return std::nullopt;
      return FaceTraits{{1, 2, 3}, std::vector<double>(10, 0.5), "Female", -1};
    };
  }
};

json body(const FaceAnswer& answer) { return json::parse(answer.json); }

}  // namespace

TEST(HandleDetectedFaces, DetectorErrorsAndEmptyResultsStoreNothing) {
  FaceDataStore store;
  FakeDescriber describer;
  const FaceAnswer failed = handleDetectedFaces(std::nullopt, PlatformError{"d", 1, "camera melted"}, blank(10, 10),
                                                3, describer.function(), store);
  EXPECT_FALSE(failed.completed);
  EXPECT_EQ(body(failed), json({{"STATUS", false}, {"DESCRIPTION", "camera melted"}}));
  for (const auto& none : {std::optional<std::vector<DetectedFace>>{}, std::optional(std::vector<DetectedFace>{})}) {
    const FaceAnswer answer = handleDetectedFaces(none, std::nullopt, blank(10, 10), 3, describer.function(), store);
    EXPECT_EQ(body(answer), json({{"STATUS", false}, {"DESCRIPTION", "No faces detected"}}));
  }
  EXPECT_TRUE(store.faces(3).empty());
}

TEST(HandleDetectedFaces, ReportsFramesInTheStoredGrid) {
  FaceDataStore store;
  FakeDescriber describer;
  const Image input = blank(300, 400, Orientation::right);  // upright 400 x 300
  const FaceAnswer answer =
      handleDetectedFaces(std::vector{faceAt(10, 20, 100, 120)}, std::nullopt, input, 4, describer.function(), store);
  ASSERT_TRUE(answer.completed);
  EXPECT_EQ(body(answer), json::parse(R"({"STATUS":true,"DESCRIPTION":"SUCCESS","IDENTIFIER":4,
      "DATA":[{"INDEX":0,"LEFT":20,"TOP":290,"RIGHT":140,"BOTTOM":390,"GENDER":"Female"}]})"));
  const FaceList stored = store.faces(4);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->boundingBox, (dobrelant::graphics::Rect{{20, 290}, {120, 100}}));
  EXPECT_EQ(stored[0]->age, -1);
  EXPECT_EQ(stored[0]->landmarkVector.size(), 10u);
}

TEST(HandleDetectedFaces, AFramePastTheLeftEdgeIsCutFromColumnZero) {
  FaceDataStore store;
  FakeDescriber describer;
  DetectedFace face = faceAt(-5.7, 10, 50, 40);
  face.leftEye.reset();  // no alignment turn, so the crop's size is seen as cut
  const FaceAnswer answer =
      handleDetectedFaces(std::vector{face}, std::nullopt, blank(100, 80), 1, describer.function(), store);
  const json data = body(answer)["DATA"];
  EXPECT_EQ(data[0]["LEFT"], -5);
  EXPECT_EQ(data[0]["RIGHT"], 44);
  ASSERT_EQ(describer.seen.size(), 1u);
  EXPECT_EQ(describer.seen[0], std::make_pair(50, 40));  // full truncated width from column 0
}

TEST(HandleDetectedFaces, LeftOutFacesKeepTheirIndexUnused) {
  FaceDataStore store;
  FakeDescriber describer;
  const std::vector faces{faceAt(500, 500, 30, 30), faceAt(10, 10, 30, 30)};  // the first lies outside
  const FaceAnswer answer = handleDetectedFaces(faces, std::nullopt, blank(100, 100), 2, describer.function(), store);
  const json data = body(answer)["DATA"];
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0]["INDEX"], 1);
  ASSERT_EQ(store.faces(2).size(), 1u);
  EXPECT_EQ(store.faces(2)[0]->faceIndex, 1);
}

TEST(HandleDetectedFaces, FacesThatCannotBeDescribedFailAndKeepTheEarlierFaces) {
  FaceDataStore store;
  store.store(6, {std::make_shared<const FaceData>()});
  FakeDescriber describer;
  describer.fail = true;
  const FaceAnswer answer =
      handleDetectedFaces(std::vector{faceAt(10, 10, 30, 30), faceAt(50, 50, 30, 30)}, std::nullopt,
                          blank(100, 100), 6, describer.function(), store);
  EXPECT_FALSE(answer.completed);
  EXPECT_EQ(body(answer), json({{"STATUS", false}, {"DESCRIPTION", "No detected face could be described"}}));
  EXPECT_EQ(store.faces(6).size(), 1u);  // the earlier list stays
}

TEST(HandleDetectedFaces, OneDescribedFaceIsASuccess) {
  FaceDataStore store;
  int calls = 0;
  const DescribeFace secondOnly = [&calls](const Image&, const DetectedFace&) -> std::optional<FaceTraits> {
    if (calls++ == 0) return std::nullopt;
    return FaceTraits{{1, 2, 3}, std::vector<double>(10, 0.5), "Female", -1};
  };
  const FaceAnswer answer = handleDetectedFaces(std::vector{faceAt(10, 10, 30, 30), faceAt(50, 50, 30, 30)},
                                                std::nullopt, blank(100, 100), 8, secondOnly, store);
  ASSERT_TRUE(answer.completed);
  ASSERT_EQ(body(answer)["DATA"].size(), 1u);
  EXPECT_EQ(body(answer)["DATA"][0]["INDEX"], 1);
  EXPECT_EQ(store.faces(8).size(), 1u);
}

TEST(HandleDetectedFaces, FacesThatCannotBeCutStillAnswerAnEmptySuccess) {
  FaceDataStore store;
  store.store(9, {std::make_shared<const FaceData>()});
  FakeDescriber describer;
  const FaceAnswer answer = handleDetectedFaces(std::vector{faceAt(500, 500, 30, 30)}, std::nullopt,
                                                blank(100, 100), 9, describer.function(), store);
  EXPECT_TRUE(answer.completed);
  EXPECT_EQ(body(answer)["DATA"], json::array());
  EXPECT_TRUE(store.faces(9).empty());
}
