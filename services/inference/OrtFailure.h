#pragma once
#include <string>

#include "platform/foundation/PlatformError.h"
#include "services/inference/OrtApi.h"

namespace dobrelant::services::ort {

// A failure the runtime reported (or the wrapper found), carried to the wrapper's boundary, where
// it becomes the caller's error in the domain "ORTWrapper".
struct OrtFailure {
  int code = 0;
  std::string message;
};

inline constexpr const char* errorDomain = "ORTWrapper";

// The open runtime's entries; throws OrtFailure when the runtime is not there.
const Api& api();

// Throws the status as an OrtFailure (and frees it) when it is not success.
void check(OrtStatus* status);

foundation::PlatformError toPlatformError(const OrtFailure& failure);

}  // namespace dobrelant::services::ort
