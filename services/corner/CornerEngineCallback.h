#pragma once
#include "platform/foundation/PlatformError.h"

namespace dobrelant::services {

class CornerInferenceEngine;

// Learns how a model load of the corner engine ended; called on the main queue.
class CornerEngineCallback {
 public:
  virtual ~CornerEngineCallback() = default;
  virtual void onEngineReady(CornerInferenceEngine& engine) = 0;
  virtual void onEngineFailed(const foundation::PlatformError& error) = 0;
};

}  // namespace dobrelant::services
