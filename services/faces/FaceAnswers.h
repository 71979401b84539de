#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dobrelant::faces {

// An answer for the host's ResponseCallback: a compact JSON text and which of its two methods
// receives it.
struct FaceAnswer {
  bool completed = false;  // onCompleted(response:) when true, onFailed(error:) otherwise
  std::string json;
};

// One face as the detection answer reports it, in the stored grid of the input image.
struct FaceSummary {
  std::int64_t index = 0;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  std::string gender;
};

FaceAnswer failureAnswer(std::string_view description);
FaceAnswer detectionAnswer(std::int64_t documentId, const std::vector<FaceSummary>& faces);
FaceAnswer matchAcceptedAnswer(std::int64_t accuracy);
FaceAnswer genderMismatchAnswer(double finalScore, std::int64_t accuracy);

}  // namespace dobrelant::faces
