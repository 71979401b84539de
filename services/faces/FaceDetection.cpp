#include "services/faces/FaceDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/faces/FaceDescription.h"
#include "services/faces/FaceImageOps.h"

namespace dobrelant::faces {
namespace {

// Truncation toward zero, kept inside the 64-bit range so that no frame value is undefined.
std::int64_t trunc64(double value) {
  if (std::isnan(value)) return 0;
  constexpr double limit = 9.0e18;
  return static_cast<std::int64_t>(std::clamp(std::trunc(value), -limit, limit));
}

}  // namespace

FaceAnswer handleDetectedFaces(const std::optional<std::vector<vision::DetectedFace>>& faces,
                               const std::optional<foundation::PlatformError>& error,
                               const graphics::Image& inputImage, std::int64_t documentId,
                               const DescribeFace& describe, FaceDataStore& store) {
  if (error) return failureAnswer(error->description);
  if (!faces || faces->empty()) return failureAnswer("No faces detected");

  FaceList records;
  std::vector<FaceSummary> summaries;
  std::size_t undescribed = 0;
  for (std::size_t i = 0; i < faces->size(); ++i) {
    const vision::DetectedFace& face = (*faces)[i];
    const graphics::Rect r = mapFaceRect(face.frame, inputImage);
    const auto crop = cropImageRect(inputImage, std::max<std::int64_t>(0, trunc64(r.minX())),
                                    std::max<std::int64_t>(0, trunc64(r.minY())), trunc64(r.width()),
                                    trunc64(r.height()));
    if (!crop) continue;
    const graphics::Image aligned = alignFaceByEyes(*crop, face);
    const auto traits = describe(aligned, face);
    if (!traits) {
      ++undescribed;
      continue;
    }
    const auto index = static_cast<std::int64_t>(i);
    records.push_back(std::make_shared<const FaceData>(
        FaceData{index, r, aligned, traits->embedding, traits->landmarks, traits->gender, traits->age}));
    summaries.push_back({index, trunc64(r.minX()), trunc64(r.minY()), trunc64(r.maxX()), trunc64(r.maxY()),
                         traits->gender});
  }
  // Faces were there but the models could describe none of them: that is a failure, and the
  // document's earlier faces are worth more than an empty list.
  if (records.empty() && undescribed > 0) return failureAnswer(kNoFaceDescribed);
  store.store(documentId, std::move(records));
  return detectionAnswer(documentId, summaries);
}

}  // namespace dobrelant::faces
