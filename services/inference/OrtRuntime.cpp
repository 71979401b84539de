#include "services/inference/OrtRuntime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/foundation/BuildTreeLocations.h"
#include "platform/foundation/LibraryLocation.h"

namespace dobrelant::services::ort {
namespace {

namespace fs = std::filesystem;
constexpr const char* soname = "libonnxruntime.so.1";

using AnyEntry = void (*)();

template <typename Entry>
Entry bind(const AnyEntry* table, std::size_t index) {
  return reinterpret_cast<Entry>(table[index]);
}

Api bindApi(const void* apiTable) {
  const auto* table = static_cast<const AnyEntry*>(apiTable);
  return Api{
      bind<GetErrorCodeFn>(table, 1),
      bind<GetErrorMessageFn>(table, 2),
      bind<CreateEnvFn>(table, 3),
      bind<CreateSessionFn>(table, 7),
      bind<CreateSessionFromArrayFn>(table, 8),
      bind<RunFn>(table, 9),
      bind<CreateSessionOptionsFn>(table, 10),
      bind<SetSessionGraphOptimizationLevelFn>(table, 23),
      bind<SetIntraOpNumThreadsFn>(table, 24),
      bind<SessionGetNameFn>(table, 36),
      bind<SessionGetNameFn>(table, 37),
      bind<CreateTensorWithDataAsOrtValueFn>(table, 49),
      bind<IsTensorFn>(table, 50),
      bind<GetTensorMutableDataFn>(table, 51),
      bind<GetTensorElementTypeFn>(table, 60),
      bind<GetTensorShapeElementCountFn>(table, 64),
      bind<GetTensorTypeAndShapeFn>(table, 65),
      bind<CreateCpuMemoryInfoFn>(table, 69),
      bind<AllocatorFreeFn>(table, 76),
      bind<GetAllocatorWithDefaultOptionsFn>(table, 78),
      bind<ReleaseEnvFn>(table, 92),
      bind<ReleaseStatusFn>(table, 93),
      bind<ReleaseMemoryInfoFn>(table, 94),
      bind<ReleaseSessionFn>(table, 95),
      bind<ReleaseValueFn>(table, 96),
      bind<ReleaseTensorTypeAndShapeInfoFn>(table, 99),
      bind<ReleaseSessionOptionsFn>(table, 100),
  };
}

std::vector<std::string> candidates() {
  if (const char* chosen = std::getenv("DOBRELANT_ONNXRUNTIME"); chosen != nullptr && *chosen != '\0') {
    return {chosen};
  }
  std::vector<std::string> found;
  std::error_code ignored;
  // What the installation put beside the library, or the build tree's link to its own copy.
  if (const auto libraryDir = foundation::libraryDirectory(); !libraryDir.empty()) {
    const fs::path beside = libraryDir / soname;
    if (fs::exists(beside, ignored)) found.push_back(beside.string());
  }
  if (const fs::path build = foundation::buildTreeOnnxRuntime(); !build.empty() && fs::exists(build, ignored)) {
    found.push_back(build.string());
  }
  found.emplace_back(soname);
  return found;
}

// The handle is never closed: sessions and values made from it may live until the process ends.
Runtime open() {
  std::string failures;
  for (const auto& candidate : candidates()) {
    void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      failures += (failures.empty() ? "" : "; ") + std::string(reason != nullptr ? reason : candidate);
      continue;
    }
    auto getApiBase = reinterpret_cast<GetApiBaseFn>(dlsym(library, "OrtGetApiBase"));
    const ApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
    const void* table = base != nullptr ? base->GetApi(apiVersion) : nullptr;
    if (table == nullptr) {
      failures += (failures.empty() ? "" : "; ") + candidate + " does not offer interface version " +
                  std::to_string(apiVersion);
      dlclose(library);
      continue;
    }
    static const Api api = bindApi(table);
    return Runtime{&api, candidate, {}};
  }
  return Runtime{nullptr, {}, "ONNX Runtime is not available: " + failures};
}

}  // namespace

// Never destroyed: runtime objects may still be released, or made by a load in flight, while the
// process's static objects are being destroyed.
const Runtime& runtime() {
  static const Runtime* const loaded = new Runtime(open());
  return *loaded;
}

}  // namespace dobrelant::services::ort
