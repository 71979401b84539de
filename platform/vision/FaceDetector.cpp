#include "platform/vision/FaceDetector.h"

#include <exception>

namespace dobrelant::vision {

FaceDetector::FaceDetector(FaceDetectorOptions options)
    : options_(options), queue_(dispatch::Queue::makeSerial("FaceDetectorQueue")) {}

void FaceDetector::process(graphics::Image upright, FaceDetectionCompletion completion) {
  queue_->async([self = shared_from_this(), upright = std::move(upright), completion = std::move(completion)] {
    foundation::PlatformError error;
    std::optional<std::vector<DetectedFace>> faces;
    try {
      faces = self->detect(upright, error);
    } catch (const std::exception& e) {
      // A detection that throws (out of memory on a huge image) must still answer the caller.
      error = {"FaceDetector", -1, e.what()};
    }
    const bool failed = !error.description.empty() || error.code != 0;
    dispatch::Queue::main().async([self, faces = failed ? std::nullopt : std::move(faces),
                                   error = failed ? std::optional(error) : std::nullopt, completion] {
      completion(faces, error);
    });
  });
}

}  // namespace dobrelant::vision
