#include "services/inference/OrtFailure.h"

#include "services/inference/OrtOwned.h"
#include "services/inference/OrtRuntime.h"

namespace dobrelant::services::ort {

// Code of the failure when the runtime itself cannot be opened; the runtime's own codes are >= 0.
constexpr int runtimeUnavailable = -2;  // ORTWrapper::runtimeUnavailableCode

const Api& api() {
  const Runtime& loaded = runtime();
  if (loaded.api == nullptr) throw OrtFailure{runtimeUnavailable, loaded.failure};
  return *loaded.api;
}

void check(OrtStatus* status) {
  if (status == nullptr) return;
  const Api& entries = api();
  OrtFailure failure{entries.GetErrorCode(status), entries.GetErrorMessage(status)};
  entries.ReleaseStatus(status);
  throw failure;
}

foundation::PlatformError toPlatformError(const OrtFailure& failure) {
  return {errorDomain, failure.code, failure.message};
}

void Releaser::operator()(OrtEnv* object) const noexcept { runtime().api->ReleaseEnv(object); }
void Releaser::operator()(OrtSession* object) const noexcept { runtime().api->ReleaseSession(object); }
void Releaser::operator()(OrtSessionOptions* object) const noexcept { runtime().api->ReleaseSessionOptions(object); }
void Releaser::operator()(OrtValue* object) const noexcept { runtime().api->ReleaseValue(object); }
void Releaser::operator()(OrtMemoryInfo* object) const noexcept { runtime().api->ReleaseMemoryInfo(object); }
void Releaser::operator()(OrtTensorTypeAndShapeInfo* object) const noexcept {
  runtime().api->ReleaseTensorTypeAndShapeInfo(object);
}

}  // namespace dobrelant::services::ort
