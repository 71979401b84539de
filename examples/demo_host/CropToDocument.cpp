#include <cstdio>
#include <memory>
#include <vector>

#include "examples/demo_host/DemoSteps.h"
#include "native/imageops/IImageOpsAI.h"
#include "platform/dispatch/MainLoop.h"
#include "services/corner/CornerInferenceEngine.h"
#include "services/imghelper/ImgHelper.h"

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
  // The corner model answers in upright coordinates while the crop reads stored pixels, so a photo
  // that a camera stored turned (an EXIF orientation) is redrawn upright before either runs.
  const auto upright = dobrelant::services::fixOrientation(photo);
  if (!cornerModelReady()) return upright;
  std::vector<dobrelant::graphics::Point> corners = CornerInferenceEngine::shared().detectCorners(upright);
  for (auto& corner : corners) corner = {corner.x * upright.scale(), corner.y * upright.scale()};
  const auto cropped = dobrelant::native::IImageOpsAI().CropImage(upright, corners, true, corners);
  return cropped ? *cropped : upright;
}

}  // namespace demo
