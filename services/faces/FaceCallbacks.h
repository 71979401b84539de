#pragma once
#include <string>

#include "services/core/FaceHelperException.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// How a new HumanFaceHelper tells its host that it is ready, on the main queue.
class InitializationCallback {
 public:
  virtual ~InitializationCallback() = default;
  virtual void onInitializationSuccess() = 0;
  virtual void onInitializationFailure(const FaceHelperException& error) = 0;
};

// Receives every answer of the face operations, on the main queue; each text is one JSON object.
class ResponseCallback {
 public:
  virtual ~ResponseCallback() = default;
  virtual void onCompleted(const std::string& response) = 0;
  virtual void onFailed(const std::string& error) = 0;
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
