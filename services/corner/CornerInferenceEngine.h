#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "services/corner/CornerEngineCallback.h"
#include "services/inference/ORTWrapper.h"

namespace dobrelant::services {

// Finds the four corners of a document in an image with the bundled corner model: the image goes
// in as a 256 x 256 RGB tensor, four 128 x 128 heat maps come out, and the strongest cell of each
// becomes a corner. Whatever goes wrong, detection answers the image's own rectangle instead.
class CornerInferenceEngine {
 public:
  static constexpr const char* modelAssetName = "Norvelta_lcnet100_256_fp32.norvelta";

  // The engine of the library, made on first use and never destroyed.
  static CornerInferenceEngine& shared();

  // A separate engine without a session (the library itself uses shared()).
  CornerInferenceEngine() = default;
  CornerInferenceEngine(const CornerInferenceEngine&) = delete;
  CornerInferenceEngine& operator=(const CornerInferenceEngine&) = delete;

  const std::int64_t inputSize = 256;
  const std::int64_t heatmapSize = 128;

  // Loads the model on the calling thread and reports the outcome to the callback on the main
  // queue. A failed asset load keeps the previous session; a model the runtime refuses leaves the
  // engine without one.
  void loadModel(std::shared_ptr<CornerEngineCallback> callback);

  // Runs loadModel on a global queue (user-initiated), as a camera screen loads its model, and
  // returns at once. The end of the process waits a while for such a load, on whichever thread it
  // runs, rather than tearing the inference runtime down under it: a host may return from main, or
  // call exit on the calling thread, at any time; an exit on another thread is safe except while
  // the runtime registers its own exit handlers, inside its first opening, session and run. Once
  // the process is ending (on the thread that ends it, or once the library's exit handler has
  // run), no load starts and the callback hears nothing.
  void loadModelInBackground(std::shared_ptr<CornerEngineCallback> callback);

  // How many loadModelInBackground loads are queued or running, on all engines.
  static int loadsInFlight();

  // Corners in the image's coordinates (its size in points, upright), ordered top-left,
  // top-right, bottom-right, bottom-left. Safe on any thread, also while a load replaces the
  // session: a detection keeps the session it started with. The end of the process waits for a
  // detection under way (within its 5 s); once the process is ending, a detection answers the
  // image's rectangle without running.
  std::vector<graphics::Point> detectCorners(const graphics::Image& image) const;

  // Four points as top-left, top-right, bottom-right, bottom-left (by x + y and y - x, or clockwise
  // around their centre when that would give one point two roles); any other count unchanged.
  static std::vector<graphics::Point> orderCorners(std::vector<graphics::Point> points);

  // The image's rectangle as corners, or the model input's square when there is no image.
  static std::vector<graphics::Point> fallbackCorners(const graphics::Image* image);

  bool hasSession() const;
  std::string inputName() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ORTWrapper> session_;  // guarded by mutex_
  std::string inputName_;                      // guarded by mutex_
};

}  // namespace dobrelant::services
