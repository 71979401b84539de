#include "services/inference/OrtFailure.h"

#include <atomic>
#include <mutex>

#include "services/inference/OrtOwned.h"
#include "services/inference/OrtRuntime.h"

namespace dobrelant::services::ort {

// Code of the failure when the runtime itself cannot be opened; the runtime's own codes are >= 0.
constexpr int runtimeUnavailable = -2;  // ORTWrapper::runtimeUnavailableCode

const Api& api() {
  const Runtime* loaded = nullptr;
  {
    const FirstStepCall opening(FirstStep::open);
    loaded = &runtime();
  }
  if (loaded->api == nullptr) throw OrtFailure{runtimeUnavailable, loaded->failure};
  return *loaded->api;
}

namespace {

constexpr int kFirstSteps = 4;

struct FirstCalls {
  std::mutex lock;
  bool ended = false;    // a call of the step has ended
  int earlyInFlight = 0;  // calls under way that started before that
};

FirstCalls& firstCallsOf(FirstStep step) {
  static FirstCalls steps[kFirstSteps];
  return steps[static_cast<int>(step)];
}

// How many steps have no early call under way any more and a wait after each early call's handlers.
std::atomic<int> stepsSettled{0};

}  // namespace

FirstStepCall::FirstStepCall(FirstStep step) : step_(step) {
  FirstCalls& calls = firstCallsOf(step);
  std::lock_guard guard(calls.lock);
  early_ = !calls.ended;
  if (early_) ++calls.earlyInFlight;
}

FirstStepCall::~FirstStepCall() {
  if (!early_) return;
  foundation::ExitHold::waitBeforeEarlierExitHandlers();
  FirstCalls& calls = firstCallsOf(step_);
  std::lock_guard guard(calls.lock);
  calls.ended = true;
  if (--calls.earlyInFlight == 0) ++stepsSettled;
}

// Until each of the runtime's first steps has settled, a use of it may register exit handlers: an
// exit on another thread (a console sink's) then waits for it before any exit handler.
RuntimeUse::RuntimeUse()
    : hold_(stepsSettled.load() < kFirstSteps ? foundation::ExitHold::forExitHandlerSetUp() : foundation::ExitHold()) {
  if (!hold_) throw OrtFailure{runtimeUnavailable, "ONNX Runtime is not available: the process is ending"};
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
