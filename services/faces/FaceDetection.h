#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/PlatformError.h"
#include "platform/graphics/Image.h"
#include "platform/vision/FaceDetector.h"
#include "services/faces/FaceAnswers.h"
#include "services/faces/FaceDataStore.h"

namespace dobrelant::faces {

// What the face models say about one aligned face.
struct FaceTraits {
  std::vector<double> embedding;
  std::vector<double> landmarks;
  std::string gender;
  std::int64_t age = -1;
};

// Describes one face, or gives nothing (having said why on the console) when it cannot.
using DescribeFace = std::function<std::optional<FaceTraits>(const graphics::Image& aligned,
                                                             const vision::DetectedFace& face)>;

// The failure answer's description when faces were found but none of them could be described.
inline constexpr const char* kNoFaceDescribed = "No detected face could be described";

// Turns the detector's answer into records under `documentId` and the host's answer. Each face is
// cut from the input image's stored grid and aligned by its eyes; a face that cannot be cut or
// described is left out, and its index is not given to the next face. When faces were cut but not
// one could be described, the answer is a failure and the store keeps what it held.
FaceAnswer handleDetectedFaces(const std::optional<std::vector<vision::DetectedFace>>& faces,
                               const std::optional<foundation::PlatformError>& error,
                               const graphics::Image& inputImage, std::int64_t documentId,
                               const DescribeFace& describe, FaceDataStore& store);

}  // namespace dobrelant::faces
