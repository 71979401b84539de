#pragma once
#include <memory>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

extern "C" {
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtTensorTypeAndShapeInfo;
}

namespace dobrelant::services::ort {

// Releases a runtime object through the runtime's own entry for its kind. Owned objects only exist
// once the runtime is open, so the entries are always there when one is released.
struct Releaser {
  void operator()(OrtEnv* object) const noexcept;
  void operator()(OrtSession* object) const noexcept;
  void operator()(OrtSessionOptions* object) const noexcept;
  void operator()(OrtValue* object) const noexcept;
  void operator()(OrtMemoryInfo* object) const noexcept;
  void operator()(OrtTensorTypeAndShapeInfo* object) const noexcept;
};

template <typename T>
using Owned = std::unique_ptr<T, Releaser>;

}  // namespace dobrelant::services::ort

DOBRELANT_PUBLIC_END
