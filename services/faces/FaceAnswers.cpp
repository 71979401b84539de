#include "services/faces/FaceAnswers.h"

#include <nlohmann/json.hpp>

namespace dobrelant::faces {
namespace {

FaceAnswer answer(bool completed, const nlohmann::json& body) {
  // Replace rather than throw on text that is not UTF-8: a detector's error text is not ours.
  return {completed, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace

FaceAnswer failureAnswer(std::string_view description) {
  return answer(false, {{"STATUS", false}, {"DESCRIPTION", description}});
}

FaceAnswer detectionAnswer(std::int64_t documentId, const std::vector<FaceSummary>& faces) {
  auto data = nlohmann::json::array();
  for (const FaceSummary& face : faces) {
    data.push_back({{"INDEX", face.index},
                    {"LEFT", face.left},
                    {"TOP", face.top},
                    {"RIGHT", face.right},
                    {"BOTTOM", face.bottom},
                    {"GENDER", face.gender}});
  }
  return answer(true, {{"STATUS", true}, {"DESCRIPTION", "SUCCESS"}, {"IDENTIFIER", documentId}, {"DATA", data}});
}

FaceAnswer matchAcceptedAnswer(std::int64_t accuracy) {
  return answer(true, {{"STATUS", true}, {"DESCRIPTION", "SUCCESS"}, {"ACCURACY", accuracy}});
}

FaceAnswer genderMismatchAnswer(double finalScore, std::int64_t accuracy) {
  return answer(true, {{"STATUS", false},
                       {"DESCRIPTION", "Gender mismatch. Likely not the same person."},
                       {"FINAL_SCORE", finalScore},
                       {"ACCURACY", accuracy}});
}

}  // namespace dobrelant::faces
