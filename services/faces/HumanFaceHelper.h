#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/graphics/Image.h"
#include "platform/vision/FaceDetector.h"
#include "services/faces/FaceCallbacks.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// The face service: finds the faces of an image, describes each by an embedding, a landmark
// vector and a gender, keeps them under a document identifier in the process-wide face store, and
// scores whether a face of one document matches a face of another. Every answer is a JSON text
// delivered on the main queue through a ResponseCallback.
class HumanFaceHelper {
 public:
  // Opens the face detector and both face models; throws FaceHelperException (MODEL_FILE_ERROR,
  // INITIALIZATION_ERROR). The callback, when given, hears the outcome on a later turn of the main
  // queue. `mainBundle` is kept but not read: the models always come from the library's bundle.
  HumanFaceHelper(std::filesystem::path mainBundle, std::shared_ptr<InitializationCallback> callback);
  ~HumanFaceHelper();
  HumanFaceHelper(const HumanFaceHelper&) = delete;
  HumanFaceHelper& operator=(const HumanFaceHelper&) = delete;

  // The selector-style constructor: no object and the error in `error` instead of an exception.
  static std::unique_ptr<HumanFaceHelper> initWithMainBundle(std::filesystem::path mainBundle,
                                                             std::shared_ptr<InitializationCallback> callback,
                                                             std::optional<FaceHelperException>* error);

  // Turns the image first, then detects under a new identifier.
  void DetectHumanFaces(const graphics::Image& inputImage, std::int64_t rotationDegree,
                        std::shared_ptr<ResponseCallback> callback);
  void DetectHumanFaces(const graphics::Image& inputImage, std::shared_ptr<ResponseCallback> callback);
  // Detects under the host's identifier, replacing whatever was stored under it.
  void DetectHumanFaces(std::int64_t documentId, const graphics::Image& inputImage,
                        std::shared_ptr<ResponseCallback> callback);

  // Compares two stored faces on a background queue.
  void MatchHumanFaces(std::int64_t firstDocumentId, std::int64_t firstDocumentFaceIndex,
                       std::int64_t secondDocumentId, std::int64_t secondDocumentFaceIndex,
                       std::shared_ptr<ResponseCallback> callback);

  // The same entries under their selector names.
  void DetectHumanFacesWithInputImage(const graphics::Image& inputImage, std::int64_t rotationDegree,
                                      std::shared_ptr<ResponseCallback> callback);
  void DetectHumanFacesWithInputImage(const graphics::Image& inputImage, std::shared_ptr<ResponseCallback> callback);
  void DetectHumanFacesWithDocumentId(std::int64_t documentId, const graphics::Image& inputImage,
                                      std::shared_ptr<ResponseCallback> callback);
  void MatchHumanFacesWithFirstDocumentId(std::int64_t firstDocumentId, std::int64_t firstDocumentFaceIndex,
                                          std::int64_t secondDocumentId, std::int64_t secondDocumentFaceIndex,
                                          std::shared_ptr<ResponseCallback> callback);

  // Issues this instance's next document identifier: 1, 2, ... whatever threads ask.
  std::int64_t nextDocumentId();

  static constexpr const char* TAG = "DL_HumanFaceHelper";
  static constexpr std::int64_t MODEL_INPUT_SIZE = 112;

  const std::filesystem::path& mainBundle() const { return mainBundle_; }

 private:
  struct Engine;

  void initializeModels();
  void detect(std::int64_t documentId, const graphics::Image& inputImage, std::shared_ptr<ResponseCallback> callback);

  std::filesystem::path mainBundle_;
  std::shared_ptr<InitializationCallback> initDelegate_;
  std::shared_ptr<Engine> engine_;
  std::int64_t documentIdCounter_ = 0;
  std::shared_ptr<dispatch::Queue> counterQueue_;
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
