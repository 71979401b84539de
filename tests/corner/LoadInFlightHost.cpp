// A host that starts the corner model's load as a camera screen does when it opens (in the
// background, answering on the main queue) and returns from main while the load may still run. Its exit
// status must be 0 however far the load got. Usage: corner_load_in_flight_host <milliseconds>, the
// time main waits before it returns.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "services/corner/CornerInferenceEngine.h"

namespace {

using dobrelant::services::CornerEngineCallback;
using dobrelant::services::CornerInferenceEngine;

// The camera screen's part: it only hears the outcome.
class IgnoringCallback : public CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine&) override {}
  void onEngineFailed(const dobrelant::foundation::PlatformError&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int delay = argc > 1 ? std::atoi(argv[1]) : 0;
  CornerInferenceEngine::shared().loadModelInBackground(std::make_shared<IgnoringCallback>());
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return 0;
}
