#include "services/inference/OrtFailure.h"

#include <mutex>

#include "services/inference/OrtOwned.h"
#include "services/inference/OrtRuntime.h"

namespace dobrelant::services::ort {

// Code of the failure when the runtime itself cannot be opened; the runtime's own codes are >= 0.
constexpr int runtimeUnavailable = -2;  // ORTWrapper::runtimeUnavailableCode

const Api& api() {
  const Runtime& loaded = runtime();
  if (loaded.api == nullptr) throw OrtFailure{runtimeUnavailable, loaded.failure};
  waitBeforeExitHandlersOf(FirstStep::open);
  return *loaded.api;
}

RuntimeUse::RuntimeUse() {
  if (!hold_) throw OrtFailure{runtimeUnavailable, "ONNX Runtime is not available: the process is ending"};
}

void waitBeforeExitHandlersOf(FirstStep step) {
  static std::once_flag firstTimes[4];
  std::call_once(firstTimes[static_cast<int>(step)], foundation::ExitHold::waitBeforeEarlierExitHandlers);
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

namespace {

// Releases the object unless the process is ending, when the runtime may be torn down already and
// the object goes with the process.
template <typename T>
void release(void (*entry)(T*), T* object) noexcept {
  const foundation::ExitHold hold;
  if (hold) entry(object);
}

}  // namespace

void Releaser::operator()(OrtEnv* object) const noexcept { release(runtime().api->ReleaseEnv, object); }
void Releaser::operator()(OrtSession* object) const noexcept { release(runtime().api->ReleaseSession, object); }
void Releaser::operator()(OrtSessionOptions* object) const noexcept {
  release(runtime().api->ReleaseSessionOptions, object);
}
void Releaser::operator()(OrtValue* object) const noexcept { release(runtime().api->ReleaseValue, object); }
void Releaser::operator()(OrtMemoryInfo* object) const noexcept { release(runtime().api->ReleaseMemoryInfo, object); }
void Releaser::operator()(OrtTensorTypeAndShapeInfo* object) const noexcept {
  release(runtime().api->ReleaseTensorTypeAndShapeInfo, object);
}

}  // namespace dobrelant::services::ort
