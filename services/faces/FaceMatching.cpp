#include "services/faces/FaceMatching.h"

#include <cmath>
#include <string>

#include "platform/foundation/Console.h"
#include "services/faces/FaceVectors.h"

namespace dobrelant::faces {
namespace {

constexpr double kEmbeddingShare = 0.9;
constexpr double kLandmarkShare = 0.1;
constexpr double kGenderOverrideThreshold = 0.9;
constexpr double kPenaltyFactor = 0.5;

bool validIndex(const FaceList& faces, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) < faces.size();
}

}  // namespace

double matchScore(const FaceData& a, const FaceData& b) {
  const auto embeddingA = l2Normalize(a.faceEmbedding);
  const auto embeddingB = l2Normalize(b.faceEmbedding);
  if (embeddingA.empty() || embeddingB.empty() || embeddingA.size() != embeddingB.size()) return NAN;
  const double cosine = cosineSimilarity(embeddingA, embeddingB);
  const double landmarks = landmarkSimilarity(a.landmarkVector, b.landmarkVector);
  return ((cosine + 1) * 0.5) * kEmbeddingShare + landmarks * kLandmarkShare;
}

std::int64_t accuracyOf(double score) { return static_cast<std::int64_t>(std::round(score * 100)); }

FaceAnswer applyGenderRule(double score, std::string_view genderA, std::string_view genderB, std::string_view tag) {
  const std::int64_t accuracy = accuracyOf(score);
  if (genderA.empty() || genderB.empty() || genderA == genderB) return matchAcceptedAnswer(accuracy);
  if (score >= kGenderOverrideThreshold) {
    foundation::consoleLine(std::string(tag) + "High score (" + std::to_string(accuracy) +
                            "%) overrides gender mismatch.");
    return matchAcceptedAnswer(accuracy);
  }
  const double penalised = score * kPenaltyFactor;
  const std::int64_t reduced = accuracyOf(penalised);
  foundation::consoleLine(std::string(tag) + "Gender mismatch: origna; accuracy " + std::to_string(accuracy) +
                          " is reduced to " + std::to_string(reduced) + " after penalty");
  return genderMismatchAnswer(penalised, reduced);
}

FaceAnswer matchFaces(const FaceDataStore& store, std::int64_t firstId, std::int64_t firstIndex,
                      std::int64_t secondId, std::int64_t secondIndex, std::string_view tag) {
  const FaceList first = store.faces(firstId);
  const FaceList second = store.faces(secondId);
  if (first.empty()) return failureAnswer("No face data stored for document ID " + std::to_string(firstId));
  if (second.empty()) return failureAnswer("No face data stored for document ID " + std::to_string(secondId));
  if (!validIndex(first, firstIndex)) {
    return failureAnswer("Invalid face index for document ID " + std::to_string(firstId));
  }
  if (!validIndex(second, secondIndex)) {
    return failureAnswer("Invalid face index for document ID " + std::to_string(secondId));
  }
  const FaceData& a = *first[static_cast<std::size_t>(firstIndex)];
  const FaceData& b = *second[static_cast<std::size_t>(secondIndex)];
  const double score = matchScore(a, b);
  if (std::isnan(score)) {
    // A face without a usable embedding cannot be scored; saying so beats a meaningless accuracy.
    return failureAnswer("Face embedding cannot be compared for document IDs " + std::to_string(firstId) +
                         " and " + std::to_string(secondId));
  }
  return applyGenderRule(score, a.gender, b.gender, tag);
}

}  // namespace dobrelant::faces
