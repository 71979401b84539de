#include "platform/foundation/ExitHold.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace dobrelant::foundation {

using Clock = std::chrono::steady_clock;

struct ExitHold::State {
  std::mutex mutex;
  std::condition_variable released;
  // Guarded by mutex. Each hold has a ticket, so that a wait can end once the holds granted before
  // it have gone, however busy later work keeps the holds, and the thread it was granted on.
  std::map<std::uint64_t, std::thread::id> held;
  std::uint64_t nextTicket = 0;
  int endingThreads = 0;                          // threads whose end, perhaps the process's, is under way
  bool exiting = false;                           // an exit handler has waited: no more holds
  std::optional<Clock::time_point> exitDeadline;  // shared by the exit handlers' waits
};

namespace {

std::atomic<ExitHold::State*> current{nullptr};
// The state a forked child starts with, made before the fork: the child must not allocate, as a
// thread that is not in it may have held the allocator's lock.
ExitHold::State* spare = nullptr;  // guarded by the current state's mutex

// Set once this thread's end has begun to wait for the holds: the deadline of that wait, which is
// the whole exit's when this thread ends the process. Trivially destructible, so it is still there
// for the exit handlers that run on this thread after its thread_local objects have gone.
thread_local std::optional<Clock::time_point> thisThreadsEndDeadline;

// A thread's end and an exit both destroy the thread_local objects of the ending thread, and only
// the former then runs the destructors of its keys (glibc does both in that order): the destructor
// of this key tells that an end under way was not the process's.
pthread_key_t endsWithoutExit;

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

void endedWithoutExit(void*);

// Made on first use and never destroyed: exits wait on it while the process's static objects are
// being destroyed.
ExitHold::State& state() {
  static const bool made = [] {
    current.store(new ExitHold::State);
    pthread_atfork(lockForFork, unlockAfterFork, startAfreshInChild);
    pthread_key_create(&endsWithoutExit, endedWithoutExit);
    return true;
  }();
  (void)made;
  return *current.load();
}

// Waits until the holds that other threads were granted so far have gone, or the deadline has
// passed. The waiting thread's own holds cannot go while it waits.
void waitForHolds(ExitHold::State& holds, std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
  const std::uint64_t horizon = holds.nextTicket;
  const std::thread::id self = std::this_thread::get_id();
  holds.released.wait_until(lock, deadline, [&] {
    for (const auto& [ticket, thread] : holds.held) {
      if (ticket >= horizon) return true;
      if (thread != self) return false;
    }
    return true;
  });
}

void waitAtExit() {
  ExitHold::State& holds = state();
  std::unique_lock lock(holds.mutex);
  holds.exiting = true;
  if (!holds.exitDeadline) holds.exitDeadline = thisThreadsEndDeadline.value_or(Clock::now() + ExitHold::kLongestWait);
  waitForHolds(holds, lock, *holds.exitDeadline);
}

// Destroyed when its thread ends, and so first of all when that thread ends the process. A thread
// may also just end while the process goes on, so this wait does not end the granting of holds;
// until it turns out which, no host call is granted.
struct ThreadEndWait {
  ~ThreadEndWait() {
    ExitHold::State& holds = state();
    std::unique_lock lock(holds.mutex);
    ++holds.endingThreads;
    thisThreadsEndDeadline = Clock::now() + ExitHold::kLongestWait;
    waitForHolds(holds, lock, *thisThreadsEndDeadline);
  }
};

void endedWithoutExit(void*) {
  if (!thisThreadsEndDeadline) return;
  ExitHold::State& holds = state();
  std::lock_guard lock(holds.mutex);
  --holds.endingThreads;
}

}  // namespace

ExitHold::ExitHold() : ExitHold(Purpose::work) {}

ExitHold::ExitHold(Purpose purpose) : state_(nullptr), ticket_(0) {
  State& holds = state();
  std::lock_guard lock(holds.mutex);
  if (holds.exiting) return;
  // Refused rather than kept waiting until it turns out whether the end under way is the process's:
  // an exit handler that runs before the library's may itself be waiting for the calling thread.
  if (purpose == Purpose::hostCall && holds.endingThreads > 0) return;
  ticket_ = holds.nextTicket++;
  holds.held.emplace(ticket_, std::this_thread::get_id());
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

ExitHold ExitHold::forHostCall() { return ExitHold(Purpose::hostCall); }

void ExitHold::waitBeforeEarlierExitHandlers() {
  state();  // made now, not first inside an exit handler
  std::atexit(waitAtExit);
}

void ExitHold::waitWhenThisThreadEnds() {
  state();  // the key is made with it
  thread_local ThreadEndWait onThisThreadsEnd;
  (void)onThisThreadsEnd;
  static int marked;  // a key's destructor runs only for a thread whose value is not null
  pthread_setspecific(endsWithoutExit, &marked);
}

int ExitHold::count() {
  State& holds = state();
  std::lock_guard lock(holds.mutex);
  return static_cast<int>(holds.held.size());
}

}  // namespace dobrelant::foundation
