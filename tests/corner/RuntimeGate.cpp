#include "tests/corner/RuntimeGate.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Nothing here has a destructor: the process's end must not tear the stand-in down before the
// exit handlers that it registered have run.
namespace {

using Entry = void (*)();
struct ApiBase {
  const void* (*GetApi)(std::uint32_t version);
  const char* (*GetVersionString)();
};
using GetApiBaseFn = const ApiBase* (*)();

// The entries of the table the library reads, and those the stand-in wraps.
constexpr std::size_t kEntries = 128;
constexpr std::size_t kCreateEnv = 3, kCreateSessionFromArray = 8, kRun = 9;

const ApiBase* realBase = nullptr;
Entry table[kEntries];
Entry realCreateEnv, realCreateSessionFromArray, realRun;

pthread_mutex_t gateLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gateChanged = PTHREAD_COND_INITIALIZER;
bool arrived = false;
bool opened = false;

// Threads inside a call into the runtime now.
std::atomic<int> inside{0};

void checkNothingInside() {
  if (inside.load() > 0) _exit(kTornDownUnderUse);
}

bool isGate(const char* step, const char* when) {
  const char* gate = std::getenv("DOBRELANT_TEST_RUNTIME_GATE");
  if (gate == nullptr) return false;
  const std::size_t whenLength = std::strlen(when);
  return std::strncmp(gate, when, whenLength) == 0 && gate[whenLength] == '-' &&
         std::strcmp(gate + whenLength + 1, step) == 0;
}

void stopAtGate() {
  pthread_mutex_lock(&gateLock);
  arrived = true;
  pthread_cond_broadcast(&gateChanged);
  while (!opened) pthread_cond_wait(&gateChanged, &gateLock);
  pthread_mutex_unlock(&gateLock);
}

// One step of the runtime: the first time, the gates before and after it and the exit handler it
// registers, as the runtime registers its own.
template <typename Call>
auto step(std::atomic<bool>& taken, const char* name, Call call) {
  ++inside;
  const bool first = !taken.exchange(true);
  if (first && isGate(name, "before")) stopAtGate();
  auto result = call();
  if (first) {
    std::atexit(checkNothingInside);
    if (isGate(name, "after")) stopAtGate();
  }
  --inside;
  return result;
}

std::atomic<bool> environmentTaken{false}, sessionTaken{false}, runTaken{false};

void* createEnv(int level, const char* name, void** env) {
  return step(environmentTaken, "environment", [&] {
    return reinterpret_cast<void* (*)(int, const char*, void**)>(realCreateEnv)(level, name, env);
  });
}

void* createSessionFromArray(const void* env, const void* data, std::size_t size, const void* options,
                             void** session) {
  return step(sessionTaken, "session", [&] {
    using Fn = void* (*)(const void*, const void*, std::size_t, const void*, void**);
    return reinterpret_cast<Fn>(realCreateSessionFromArray)(env, data, size, options, session);
  });
}

void* run(void* session, const void* options, const char* const* inputNames, const void* const* inputs,
          std::size_t inputCount, const char* const* outputNames, std::size_t outputCount, void** outputs) {
  return step(runTaken, "run", [&] {
    using Fn = void* (*)(void*, const void*, const char* const*, const void* const*, std::size_t,
                         const char* const*, std::size_t, void**);
    return reinterpret_cast<Fn>(realRun)(session, options, inputNames, inputs, inputCount, outputNames, outputCount,
                                         outputs);
  });
}

const void* getApi(std::uint32_t version) {
  const auto* real = static_cast<const Entry*>(realBase->GetApi(version));
  if (real == nullptr) return nullptr;
  std::memcpy(table, real, sizeof table);
  realCreateEnv = table[kCreateEnv];
  realCreateSessionFromArray = table[kCreateSessionFromArray];
  realRun = table[kRun];
  table[kCreateEnv] = reinterpret_cast<Entry>(createEnv);
  table[kCreateSessionFromArray] = reinterpret_cast<Entry>(createSessionFromArray);
  table[kRun] = reinterpret_cast<Entry>(run);
  return table;
}

const char* versionString() { return realBase->GetVersionString(); }

const ApiBase standInBase{getApi, versionString};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const ApiBase* OrtGetApiBase() {
  static std::atomic<bool> openTaken{false};
  return step(openTaken, "open", []() -> const ApiBase* {
    const char* path = std::getenv("DOBRELANT_TEST_REAL_ONNXRUNTIME");
    void* library = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto getBase = library != nullptr ? reinterpret_cast<GetApiBaseFn>(dlsym(library, "OrtGetApiBase")) : nullptr;
    if (getBase == nullptr) return nullptr;
    realBase = getBase();
    return &standInBase;
  });
}

__attribute__((visibility("default"))) void runtimeGateAwaitArrival() {
  pthread_mutex_lock(&gateLock);
  while (!arrived) pthread_cond_wait(&gateChanged, &gateLock);
  pthread_mutex_unlock(&gateLock);
}

__attribute__((visibility("default"))) void runtimeGateOpen() {
  pthread_mutex_lock(&gateLock);
  opened = true;
  pthread_cond_broadcast(&gateChanged);
  pthread_mutex_unlock(&gateLock);
}

}  // extern "C"
