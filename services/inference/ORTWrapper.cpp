#include "services/inference/ORTWrapper.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/PathText.h"
#include "services/inference/OrtFailure.h"

namespace dobrelant::services {
namespace {

using namespace ort;

constexpr const char* sessionNotCreated = "Failed to create ONNX Runtime session";

// A name the runtime allocated, copied out and handed back to its allocator.
std::string takeName(OrtAllocator* allocator, char* name) {
  std::string copy = name != nullptr ? name : "";
  if (name != nullptr) check(api().AllocatorFree(allocator, name));
  return copy;
}

std::string sessionName(SessionGetNameFn entry, const OrtSession* session, OrtAllocator* allocator) {
  char* name = nullptr;
  check(entry(session, 0, allocator, &name));
  return takeName(allocator, name);
}

void report(foundation::PlatformError* error, foundation::PlatformError value) {
  if (error != nullptr) *error = std::move(value);
}

}  // namespace

// Members go in reverse order of declaration: the session before its options and environment.
ORTWrapper::~ORTWrapper() {
  _session.reset();
  _sessionOptions.reset();
  _env.reset();
}

std::unique_ptr<ORTWrapper> ORTWrapper::initWithModelData(std::span<const std::uint8_t> modelData,
                                                          foundation::PlatformError* error) {
  return make(modelData, nullptr, error);
}

std::unique_ptr<ORTWrapper> ORTWrapper::initWithModelPath(const std::string& modelPath,
                                                          foundation::PlatformError* error) {
  return make({}, &modelPath, error);
}

std::unique_ptr<ORTWrapper> ORTWrapper::make(std::span<const std::uint8_t> modelData, const std::string* modelPath,
                                             foundation::PlatformError* error) {
  std::unique_ptr<ORTWrapper> wrapper(new ORTWrapper());
  try {
    const RuntimeUse use;
    const Api& entries = api();

    OrtEnv* env = nullptr;
    {
      const FirstStepCall making(FirstStep::environment);
      check(entries.CreateEnv(warning, "CornerEngine", &env));
    }
    wrapper->_env.reset(env);
    OrtSessionOptions* options = nullptr;
    check(entries.CreateSessionOptions(&options));
    wrapper->_sessionOptions.reset(options);
    check(entries.SetIntraOpNumThreads(options, 1));
    check(entries.SetSessionGraphOptimizationLevel(options, disableAll));
    check(entries.GetAllocatorWithDefaultOptions(&wrapper->_allocator));

    OrtSession* session = nullptr;
    const FirstStepCall making(FirstStep::session);
    if (modelPath != nullptr) {
      // Cut at a NUL byte, the path would name a model file the caller did not name: no session.
      if (!foundation::holdsNulByte(*modelPath)) {
        check(entries.CreateSession(env, modelPath->c_str(), options, &session));
      }
    } else {
      check(entries.CreateSessionFromArray(env, modelData.data(), modelData.size(), options, &session));
    }
    wrapper->_session.reset(session);
    if (wrapper->_session) {
      wrapper->_inputName = sessionName(entries.SessionGetInputName, session, wrapper->_allocator);
    }
  } catch (const OrtFailure& failure) {
    report(error, toPlatformError(failure));
    return nullptr;
  }
  // Printed once the runtime's work is done: a console sink is the host's code.
  if (!wrapper->_session) {
    foundation::consoleLine(sessionNotCreated);
    report(error, {errorDomain, sessionNotCreatedCode, sessionNotCreated});
    return nullptr;
  }
  foundation::consoleLine("Input name: " + wrapper->_inputName);
  return wrapper;
}

std::optional<std::map<std::string, ORTValue>> ORTWrapper::runWithInput(const ORTValue& input, std::string_view,
                                                                        foundation::PlatformError* error) const {
  try {
    const OrtValue* inputValue = input.cxxValue();
    if (inputValue == nullptr) throw OrtFailure{invalidArgument, "The input holds no tensor"};
    const RuntimeUse use;
    const Api& entries = api();
    const std::string outputName = sessionName(entries.SessionGetOutputName, _session.get(), _allocator);

    const char* inputNames[] = {_inputName.c_str()};
    const char* outputNames[] = {outputName.c_str()};
    OrtValue* output = nullptr;
    {
      const FirstStepCall running(FirstStep::run);
      check(entries.Run(_session.get(), nullptr, inputNames, &inputValue, 1, outputNames, 1, &output));
    }
    std::map<std::string, ORTValue> outputs;
    outputs.emplace(outputName, ORTValue(Owned<OrtValue>(output)));
    return outputs;
  } catch (const OrtFailure& failure) {
    report(error, toPlatformError(failure));
    return std::nullopt;
  }
}

}  // namespace dobrelant::services
