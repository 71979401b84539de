#pragma once
#include <cstdint>
#include <string_view>

#include "services/faces/FaceAnswers.h"
#include "services/faces/FaceData.h"
#include "services/faces/FaceDataStore.h"

namespace dobrelant::faces {

// The blend of embedding and landmark similarity, in [0, 1]; NaN when either embedding has no
// direction (all zeros or not numbers).
double matchScore(const FaceData& a, const FaceData& b);

// score x 100, rounded half away from zero.
std::int64_t accuracyOf(double score);

// Accepts the score unless the genders differ and the score is below 0.9; a rejected score is
// halved. Prints the gender rule's console lines behind `tag`.
FaceAnswer applyGenderRule(double score, std::string_view genderA, std::string_view genderB, std::string_view tag);

// Compares face `firstIndex` of document `firstId` with face `secondIndex` of `secondId`.
FaceAnswer matchFaces(const FaceDataStore& store, std::int64_t firstId, std::int64_t firstIndex,
                      std::int64_t secondId, std::int64_t secondIndex, std::string_view tag);

}  // namespace dobrelant::faces
