#include "services/corner/LoadsInFlight.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace dobrelant::services {
namespace {

struct Loads {
  std::mutex mutex;
  std::condition_variable idle;
  int count = 0;  // guarded by mutex
};

// Never destroyed: the exit waits use it while the process's static objects are being destroyed.
Loads& loads() {
  static auto* const state = new Loads;
  return *state;
}

void waitUntilNoLoad() {
  Loads& state = loads();
  std::unique_lock lock(state.mutex);
  state.idle.wait(lock, [&] { return state.count == 0; });
}

// Destroyed when its thread ends, and so first of all when that thread ends the process.
struct ExitWait {
  ~ExitWait() { waitUntilNoLoad(); }
};

}  // namespace

LoadInFlight::LoadInFlight() {
  thread_local ExitWait onThisThreadsExit;
  Loads& state = loads();
  std::lock_guard lock(state.mutex);
  ++state.count;
}

LoadInFlight::~LoadInFlight() {
  Loads& state = loads();
  {
    std::lock_guard lock(state.mutex);
    --state.count;
  }
  state.idle.notify_all();
}

int LoadInFlight::count() {
  Loads& state = loads();
  std::lock_guard lock(state.mutex);
  return state.count;
}

void LoadInFlight::coverExitsFromAnyThread() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(waitUntilNoLoad); });
}

}  // namespace dobrelant::services
