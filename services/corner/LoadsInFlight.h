#pragma once

namespace dobrelant::services {

// Holds back the end of the process while a corner model load is queued or running. A load runs
// the inference runtime, and the runtime's exit-time destructors must never run under it: a host
// that returned from main just after opening a camera screen crashed in them while the screen's
// load went on. Leaking the runtime's objects is not enough, as the runtime tears down its own
// state at exit; the exit has to wait for the load, which never blocks and ends in a bounded time.
//
// The wait runs first on the thread that started a load (the screens' main thread, the one that
// returns from main), because a thread's thread-local destructors run before any exit handler.
// Exits from other threads wait too once a load has used the runtime (see coverExitsFromAnyThread).
class LoadInFlight {
 public:
  // Counts a load from now until this object goes; safe on any thread.
  LoadInFlight();
  ~LoadInFlight();
  LoadInFlight(const LoadInFlight&) = delete;
  LoadInFlight& operator=(const LoadInFlight&) = delete;

  // How many loads are queued or running.
  static int count();

  // Makes an exit from any thread wait for the loads in flight. Called after a load has used the
  // runtime: exit handlers run in the reverse order of their registration, so this one, registered
  // after the runtime made its own, runs before the runtime's destructors.
  static void coverExitsFromAnyThread();
};

}  // namespace dobrelant::services
