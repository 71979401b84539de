#include <cstdio>
#include <memory>
#include <vector>

#include "examples/demo_host/DemoSteps.h"
#include "native/imageops/IImageOpsAI.h"
#include "platform/dispatch/MainLoop.h"
#include "services/corner/CornerInferenceEngine.h"

namespace demo {
namespace {

using dobrelant::services::CornerInferenceEngine;

class ModelLoad : public dobrelant::services::CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine&) override { done = ready = true; }
  void onEngineFailed(const dobrelant::foundation::PlatformError& error) override {
    std::printf("pages are not cropped: the corner model did not load (%s)\n", error.description.c_str());
    done = true;
  }
  bool done = false;
  bool ready = false;
};

// The demo loads the model once, as a camera screen does when it opens.
bool cornerModelReady() {
  static const bool ready = [] {
    auto load = std::make_shared<ModelLoad>();
    CornerInferenceEngine::shared().loadModel(load);
    dobrelant::dispatch::MainLoop::pumpUntil([&] { return load->done; });
    return load->ready;
  }();
  return ready;
}

}  // namespace

dobrelant::graphics::Image cropToDocument(const dobrelant::graphics::Image& photo) {
  if (!cornerModelReady()) return photo;
  std::vector<dobrelant::graphics::Point> corners = CornerInferenceEngine::shared().detectCorners(photo);
  for (auto& corner : corners) corner = {corner.x * photo.scale(), corner.y * photo.scale()};
  const auto cropped = dobrelant::native::IImageOpsAI().CropImage(photo, corners, true, corners);
  return cropped ? *cropped : photo;
}

}  // namespace demo
