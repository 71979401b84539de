#include "platform/foundation/ExitHold.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>

namespace dobrelant::foundation {

using Clock = std::chrono::steady_clock;

struct ExitHold::State {
  std::mutex mutex;
  std::condition_variable released;
  // Guarded by mutex. Each hold has a ticket, so that a wait can end once the holds granted before
  // it have gone, however busy later work keeps the holds.
  std::set<std::uint64_t> held;
  std::uint64_t nextTicket = 0;
  bool ending = false;                            // an exit is under way: no more holds
  std::optional<Clock::time_point> exitDeadline;  // shared by the exit handlers' waits
};

namespace {

std::atomic<ExitHold::State*> current{nullptr};
// The state a forked child starts with, made before the fork: the child must not allocate, as a
// thread that is not in it may have held the allocator's lock.
ExitHold::State* spare = nullptr;  // guarded by the current state's mutex

// Taken around a fork, so that the child's copy of the state is not in the middle of a change.
void lockForFork() {
  auto* fresh = new ExitHold::State;
  current.load()->mutex.lock();
  if (spare == nullptr) {
    spare = fresh;
  } else {
    delete fresh;
  }
}

void unlockAfterFork() { current.load()->mutex.unlock(); }

// The child has only the forking thread: no hold of another thread can ever go in it. Holds taken
// before the fork keep counting in the old state, which the child leaves alone.
void startAfreshInChild() {
  ExitHold::State* old = current.load();
  current.store(spare);
  spare = nullptr;
  old->mutex.unlock();
}

// Made on first use and never destroyed: exits wait on it while the process's static objects are
// being destroyed.
ExitHold::State& state() {
  static const bool made = [] {
    current.store(new ExitHold::State);
    pthread_atfork(lockForFork, unlockAfterFork, startAfreshInChild);
    return true;
  }();
  (void)made;
  return *current.load();
}

// Waits until the holds granted so far have gone, or the deadline has passed.
void waitForHolds(ExitHold::State& holds, std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
  const std::uint64_t horizon = holds.nextTicket;
  holds.released.wait_until(lock, deadline, [&] { return holds.held.empty() || *holds.held.begin() >= horizon; });
}

void waitAtExit() {
  ExitHold::State& holds = state();
  std::unique_lock lock(holds.mutex);
  holds.ending = true;
  if (!holds.exitDeadline) holds.exitDeadline = Clock::now() + ExitHold::kLongestWait;
  waitForHolds(holds, lock, *holds.exitDeadline);
}

// Destroyed when its thread ends, and so first of all when that thread ends the process. A thread
// may also just end while the process goes on, so this wait does not end the granting of holds.
struct ThreadEndWait {
  ~ThreadEndWait() {
    ExitHold::State& holds = state();
    std::unique_lock lock(holds.mutex);
    waitForHolds(holds, lock, Clock::now() + ExitHold::kLongestWait);
  }
};

}  // namespace

ExitHold::ExitHold() : state_(nullptr), ticket_(0) {
  State& holds = state();
  std::lock_guard lock(holds.mutex);
  if (holds.ending) return;
  ticket_ = holds.nextTicket++;
  holds.held.insert(ticket_);
  state_ = &holds;
}

ExitHold::~ExitHold() {
  if (state_ == nullptr) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->held.erase(ticket_);
  }
  state_->released.notify_all();
}

void ExitHold::waitBeforeEarlierExitHandlers() {
  state();  // made now, not first inside an exit handler
  std::atexit(waitAtExit);
}

void ExitHold::waitWhenThisThreadEnds() {
  thread_local ThreadEndWait onThisThreadsEnd;
  (void)onThisThreadsEnd;
}

int ExitHold::count() {
  State& holds = state();
  std::lock_guard lock(holds.mutex);
  return static_cast<int>(holds.held.size());
}

}  // namespace dobrelant::foundation
