#pragma once
#include <chrono>
#include <cstdint>

namespace dobrelant::foundation {

// Work that the end of the process waits for, for a while. Some libraries tear down their own
// state in exit handlers; work running inside one of them when the process ends would crash in
// the torn-down state, so such work is held, and an exit waits for the holds before those
// handlers run.
//
// No exit waits for ever: the whole exit has one deadline, started by its first wait; it waits
// only for the holds that other threads were granted before it began (work that keeps starting
// cannot keep it waiting, and work of the exiting thread cannot go on while it waits); and a child
// forked from the process starts with no holds (the threads that held them are not in it).
//
// Held work must not call the host: a host callback that waits for a lock the exiting thread holds
// would keep the exit waiting until its deadline. What the host should hear of held work reaches
// it after the hold goes. Calls into the host's code are held themselves (forHostCall): an exit
// waits for one under way, so that a host callback that ends the process ends it alone, and none
// starts once the process may be ending, as it would run the exit handlers a second time at once.
// Once an exit handler waits, no more holds are granted: the process is ending.
class ExitHold {
 public:
  // How long an exit waits for the holds at most, from the moment it begins to wait.
  static constexpr std::chrono::seconds kLongestWait{5};

  // Holds the end of the process from now until this object goes; safe on any thread. Not granted
  // (false) once the process is ending, when the work must not start.
  ExitHold();
  ~ExitHold();
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;

  // Holds the end of the process for a call into the host's code (a console sink, which may end
  // the process itself). Not granted once the process may be ending: from the moment a thread that
  // waits when it ends begins to end (that end may be the process's) until it has gone without
  // ending it, and once an exit handler has waited. The call is then left out, not delayed.
  static ExitHold forHostCall();

  explicit operator bool() const { return state_ != nullptr; }

  // Makes every exit wait for the holds before the exit handlers registered so far run (exit
  // handlers run in the reverse order of their registration). A library that registers exit
  // handlers of its own, at load or lazily on first use, calls this after it did.
  static void waitBeforeEarlierExitHandlers();

  // Makes the calling thread wait for the holds when it ends, and so, when it ends the process by
  // returning from main or calling exit, before any exit handler runs at all. That wait is the
  // exit's first: the exit handlers' waits end at its deadline.
  static void waitWhenThisThreadEnds();

  // How many holds are granted and not yet gone.
  static int count();

  struct State;

 private:
  enum class Purpose { work, hostCall };
  explicit ExitHold(Purpose purpose);

  State* state_;          // the holds this one counts in; null when not granted
  std::uint64_t ticket_;  // its place among them
};

}  // namespace dobrelant::foundation
