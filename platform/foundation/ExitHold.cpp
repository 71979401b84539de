#include "platform/foundation/ExitHold.h"

#include <pthread.h>
#include <unistd.h>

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

namespace {

struct Held {
  std::thread::id thread;  // for the holds made and used on one thread; none for work handed over
  bool setsUpExitHandlers = false;
};

}  // namespace

struct ExitHold::State {
  std::mutex mutex;
  // Told of every change below: a hold went, the process began to end.
  std::condition_variable changed;
  // Guarded by mutex. Each hold has a ticket, so that a wait can end once the holds granted before
  // it have gone, however busy later work keeps the holds. An end on the thread of a hold does not
  // wait for it, as it cannot go while that end waits.
  std::map<std::uint64_t, Held> held;
  std::uint64_t nextTicket = 0;
  int endsWaiting = 0;   // ends and exits waiting for holds now
  bool ending = false;   // the process is ending: no more holds
  std::optional<Clock::time_point> exitDeadline;  // shared by the waits of the process's end
  // In a forked child: the parent's state, left alone and never freed. Kept reachable from here so
  // that a leak checker at the child's exit sees it as kept, not lost.
  State* parents = nullptr;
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

std::atomic<std::chrono::milliseconds::rep> longestWaitMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(ExitHold::kLongestWait).count()};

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
  spare->parents = old;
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

enum class Awaited { everyHold, exitHandlerSetUps };

// Waits until the awaited holds granted so far have gone, or the deadline has passed.
void waitForHolds(ExitHold::State& holds, std::unique_lock<std::mutex>& lock, Clock::time_point deadline,
                  Awaited awaited) {
  const std::uint64_t horizon = holds.nextTicket;
  const std::thread::id self = std::this_thread::get_id();
  ++holds.endsWaiting;
  holds.changed.wait_until(lock, deadline, [&] {
    for (const auto& [ticket, hold] : holds.held) {
      if (ticket >= horizon) return true;
      if (hold.thread == self) continue;
      if (awaited == Awaited::everyHold || hold.setsUpExitHandlers) return false;
    }
    return true;
  });
  --holds.endsWaiting;
}

// The process is ending from now: no hold is granted any more, and the first wait of its end sets
// the deadline of all.
Clock::time_point beginTheEnd(ExitHold::State& holds) {
  holds.ending = true;
  if (!holds.exitDeadline) holds.exitDeadline = thisThreadsEndDeadline.value_or(Clock::now() + ExitHold::longestWait());
  return *holds.exitDeadline;
}

void waitAtExit() {
  ExitHold::State& holds = state();
  std::unique_lock lock(holds.mutex);
  waitForHolds(holds, lock, beginTheEnd(holds), Awaited::everyHold);
}

bool onTheMainThread() { return gettid() == getpid(); }

// Destroyed when its thread ends, and so first of all when that thread ends the process: glibc's
// exit destroys the calling thread's thread_local objects before it runs any exit handler.
struct ThreadEndWait {
  ~ThreadEndWait() {
    ExitHold::State& holds = state();
    std::unique_lock lock(holds.mutex);
    thisThreadsEndDeadline = Clock::now() + ExitHold::longestWait();
    if (onTheMainThread()) {
      waitForHolds(holds, lock, beginTheEnd(holds), Awaited::everyHold);
    } else {
      waitForHolds(holds, lock, *thisThreadsEndDeadline, Awaited::exitHandlerSetUps);
    }
  }
};

}  // namespace

std::chrono::milliseconds ExitHold::longestWait() { return std::chrono::milliseconds(longestWaitMs.load()); }

void ExitHold::setLongestWait(std::chrono::milliseconds wait) { longestWaitMs.store(wait.count()); }

ExitHold::ExitHold() : ExitHold(Purpose::work) {}

ExitHold::ExitHold(Purpose purpose) : state_(nullptr), ticket_(0) {
  State& holds = state();
  std::lock_guard lock(holds.mutex);
  if (holds.ending || thisThreadsEndDeadline) return;
  ticket_ = holds.nextTicket++;
  Held hold;
  if (purpose != Purpose::work) hold.thread = std::this_thread::get_id();
  hold.setsUpExitHandlers = purpose == Purpose::exitHandlerSetUp;
  holds.held.emplace(ticket_, hold);
  state_ = &holds;
}

ExitHold::~ExitHold() {
  if (state_ == nullptr) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->held.erase(ticket_);
  }
  state_->changed.notify_all();
}

ExitHold ExitHold::forHostCall() { return ExitHold(Purpose::hostCall); }

ExitHold ExitHold::forExitHandlerSetUp() { return ExitHold(Purpose::exitHandlerSetUp); }

void ExitHold::waitBeforeEarlierExitHandlers() {
  state();  // made now, not first inside an exit handler
  std::atexit(waitAtExit);
}

void ExitHold::waitWhenThisThreadEnds() {
  state();
  thread_local ThreadEndWait onThisThreadsEnd;
  (void)onThisThreadsEnd;
}

namespace {

template <typename Read>
int readLocked(Read read) {
  ExitHold::State& holds = state();
  std::lock_guard lock(holds.mutex);
  return read(holds);
}

}  // namespace

int ExitHold::count() {
  return readLocked([](const State& holds) { return static_cast<int>(holds.held.size()); });
}

int ExitHold::endsWaiting() {
  return readLocked([](const State& holds) { return holds.endsWaiting; });
}

}  // namespace dobrelant::foundation
