#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/PlatformError.h"
#include "services/inference/ORTValue.h"
#include "services/inference/OrtOwned.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

extern "C" struct OrtAllocator;

namespace dobrelant::services {

// One ONNX Runtime inference session on one model: one intra-op thread, graph optimisation off,
// warnings logged under "CornerEngine". Errors come in the domain "ORTWrapper" with the runtime's
// error code and message (-1: the session could not be made; -2: the runtime is not installed).
// A wrapper may run on several threads at once; the runtime's sessions allow concurrent runs.
class ORTWrapper {
 public:
  static constexpr int sessionNotCreatedCode = -1;
  static constexpr int runtimeUnavailableCode = -2;

  // A ready wrapper, or null with the reason in `error` when one is supplied.
  static std::unique_ptr<ORTWrapper> initWithModelData(std::span<const std::uint8_t> modelData,
                                                       foundation::PlatformError* error = nullptr);
  static std::unique_ptr<ORTWrapper> initWithModelPath(const std::string& modelPath,
                                                       foundation::PlatformError* error = nullptr);

  ORTWrapper(const ORTWrapper&) = delete;
  ORTWrapper& operator=(const ORTWrapper&) = delete;
  ~ORTWrapper();

  std::string firstInputName() const { return _inputName; }

  // Runs the model on the input, always fed as the model's first input (`inputName` is not
  // consulted), and answers its first output under that output's name; nullopt on failure.
  std::optional<std::map<std::string, ORTValue>> runWithInput(const ORTValue& input, std::string_view inputName,
                                                              foundation::PlatformError* error = nullptr) const;

 private:
  ORTWrapper() = default;
  static std::unique_ptr<ORTWrapper> make(std::span<const std::uint8_t> modelData, const std::string* modelPath,
                                          foundation::PlatformError* error);

  ort::Owned<OrtEnv> _env;
  ort::Owned<OrtSession> _session;
  ort::Owned<OrtSessionOptions> _sessionOptions;
  OrtAllocator* _allocator = nullptr;  // the runtime's default allocator; never freed
  std::string _inputName;
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
