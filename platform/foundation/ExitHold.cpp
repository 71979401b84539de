#include "platform/foundation/ExitHold.h"

#include <pthread.h>

#include <algorithm>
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
  // Told of every change below: a hold went, a host call or a set-up ended, an end turned out not
  // to be the process's, the exit began.
  std::condition_variable changed;
  // Guarded by mutex. Each hold has a ticket, so that a wait can end once the holds granted before
  // it have gone, however busy later work keeps the holds; and the thread that uses it, for the
  // holds made and used on one thread (none for work that may be handed over): an exit on that
  // thread does not wait for them, as they cannot go while it waits.
  std::map<std::uint64_t, std::thread::id> held;
  std::uint64_t nextTicket = 0;
  std::thread::id hostCallThread;  // the thread of the host call under way, if any
  int hostCallDepth = 0;           // its host calls under way, one inside the other
  int setUpsUnderWay = 0;          // work that may register exit handlers (forExitHandlerSetUp)
  int endingThreads = 0;           // threads whose end, perhaps the process's, is under way
  Clock::time_point endsDecidedBy;  // the latest deadline of those ends
  int endsWaiting = 0;             // ends and exits waiting for holds now
  int hostCallsWaiting = 0;        // host calls waiting for their turn now
  bool exiting = false;            // an exit handler has waited: no more holds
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
// This thread's work under way that may register exit handlers: its own host calls do not wait for it.
thread_local int thisThreadsSetUps = 0;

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

// Waits until the holds granted so far have gone, or the deadline has passed. The waiting thread's
// own host calls and set-ups cannot go while it waits.
void waitForHolds(ExitHold::State& holds, std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
  const std::uint64_t horizon = holds.nextTicket;
  const std::thread::id self = std::this_thread::get_id();
  ++holds.endsWaiting;
  holds.changed.wait_until(lock, deadline, [&] {
    for (const auto& [ticket, thread] : holds.held) {
      if (ticket >= horizon) return true;
      if (thread != self) return false;
    }
    return true;
  });
  --holds.endsWaiting;
}

void waitAtExit() {
  ExitHold::State& holds = state();
  std::unique_lock lock(holds.mutex);
  holds.exiting = true;
  holds.changed.notify_all();  // host calls waiting for their turn are refused now
  if (!holds.exitDeadline) holds.exitDeadline = thisThreadsEndDeadline.value_or(Clock::now() + ExitHold::kLongestWait);
  waitForHolds(holds, lock, *holds.exitDeadline);
}

// Destroyed when its thread ends, and so first of all when that thread ends the process. A thread
// may also just end while the process goes on, so this wait does not end the granting of holds;
// until it turns out which, host calls wait.
struct ThreadEndWait {
  ~ThreadEndWait() {
    ExitHold::State& holds = state();
    std::unique_lock lock(holds.mutex);
    ++holds.endingThreads;
    thisThreadsEndDeadline = Clock::now() + ExitHold::kLongestWait;
    holds.endsDecidedBy = std::max(holds.endsDecidedBy, *thisThreadsEndDeadline);
    waitForHolds(holds, lock, *thisThreadsEndDeadline);
  }
};

void endedWithoutExit(void*) {
  if (!thisThreadsEndDeadline) return;
  ExitHold::State& holds = state();
  {
    std::lock_guard lock(holds.mutex);
    --holds.endingThreads;
  }
  holds.changed.notify_all();
}

bool hostCallElsewhere(const ExitHold::State& holds) {
  return holds.hostCallDepth > 0 && holds.hostCallThread != std::this_thread::get_id();
}

}  // namespace

ExitHold::ExitHold() : ExitHold(Purpose::work) {}

ExitHold::ExitHold(Purpose purpose) : state_(nullptr), ticket_(0), purpose_(purpose) {
  State& holds = state();
  std::unique_lock lock(holds.mutex);
  for (;;) {
    if (holds.exiting || thisThreadsEndDeadline) return;
    if (purpose == Purpose::work) break;
    if (purpose == Purpose::exitHandlerSetUp) {
      if (!hostCallElsewhere(holds)) break;
      holds.changed.wait(lock);
      continue;
    }
    const bool setUpElsewhere = holds.setUpsUnderWay > thisThreadsSetUps;
    if (!hostCallElsewhere(holds) && !setUpElsewhere && holds.endingThreads == 0) break;
    // An end that has waited its whole deadline is taken as the process's: an exit handler that
    // runs before the library's may itself be waiting for the calling thread.
    if (holds.endingThreads > 0 && Clock::now() >= holds.endsDecidedBy) return;
    ++holds.hostCallsWaiting;
    if (holds.endingThreads > 0) {
      holds.changed.wait_until(lock, holds.endsDecidedBy);
    } else {
      holds.changed.wait(lock);
    }
    --holds.hostCallsWaiting;
  }
  ticket_ = holds.nextTicket++;
  holds.held.emplace(ticket_, purpose == Purpose::work ? std::thread::id() : std::this_thread::get_id());
  if (purpose == Purpose::hostCall) {
    holds.hostCallThread = std::this_thread::get_id();
    ++holds.hostCallDepth;
  } else if (purpose == Purpose::exitHandlerSetUp) {
    ++holds.setUpsUnderWay;
    ++thisThreadsSetUps;
  }
  state_ = &holds;
}

ExitHold::~ExitHold() {
  if (state_ == nullptr) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->held.erase(ticket_);
    if (purpose_ == Purpose::hostCall) {
      --state_->hostCallDepth;
    } else if (purpose_ == Purpose::exitHandlerSetUp) {
      --state_->setUpsUnderWay;
      --thisThreadsSetUps;
    }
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
  state();  // the key is made with it
  thread_local ThreadEndWait onThisThreadsEnd;
  (void)onThisThreadsEnd;
  static int marked;  // a key's destructor runs only for a thread whose value is not null
  pthread_setspecific(endsWithoutExit, &marked);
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

int ExitHold::hostCallsWaiting() {
  return readLocked([](const State& holds) { return holds.hostCallsWaiting; });
}

}  // namespace dobrelant::foundation
