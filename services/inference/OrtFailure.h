#pragma once
#include <string>

#include "platform/foundation/ExitHold.h"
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

// Held while the wrapper works in the runtime: the runtime tears its own state down in exit
// handlers, so the end of the process waits for this work first. Until the runtime has taken each
// of its first steps, a thread that ends meanwhile waits for it too (see
// foundation::ExitHold::forExitHandlerSetUp). Never waits itself. Made once the process is ending,
// it throws an OrtFailure instead, and the work does not start. No console line may be printed
// while one lives.
class RuntimeUse {
 public:
  RuntimeUse();

 private:
  foundation::ExitHold hold_;
};

// The steps in whose first calls the runtime registers exit handlers of its own: some as it is
// opened, more as it first makes an environment, a session and a run.
enum class FirstStep { open, environment, session, run };

// Lives around a call of one of those steps. Each call that started before any call of its step had
// ended makes every later exit wait for the runtime's work before the handlers it may have
// registered, as it ends: calls that start at once on several threads may each register some.
class FirstStepCall {
 public:
  explicit FirstStepCall(FirstStep step);
  ~FirstStepCall();
  FirstStepCall(const FirstStepCall&) = delete;
  FirstStepCall& operator=(const FirstStepCall&) = delete;

 private:
  FirstStep step_;
  bool early_;  // started before any call of its step had ended
};

}  // namespace dobrelant::services::ort
