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
// only for the holds that were granted before it began (work that keeps starting cannot keep it
// waiting), whichever thread the held work runs on, also when it was handed over from the exiting
// thread; and a child forked from the process starts with no holds (the threads that held them
// are not in it).
//
// Held work must not call the host: a host callback that waits for a lock the exiting thread holds
// would keep the exit waiting until its deadline. What the host should hear of held work reaches
// it after the hold goes. Calls into the host's code are held themselves (forHostCall): they run
// one at a time, an exit waits for one under way on another thread (a host callback that ends the
// process ends it alone), and none starts once the process is ending, as it would run the exit
// handlers a second time at once. Once an exit handler waits, no more holds are granted: the
// process is ending.
class ExitHold {
 public:
  // How long an exit waits for the holds at most, from the moment it begins to wait.
  static constexpr std::chrono::seconds kLongestWait{5};

  // Holds the end of the process from now until this object goes, for work that may be handed to
  // another thread. Safe on any thread. Not granted (false) once the process is ending, when the
  // work must not start: once an exit handler has waited, or on a thread whose end has begun to
  // wait (the exit handlers run on it next when that end is the process's).
  ExitHold();
  ~ExitHold();
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;

  // Holds the end of the process for a call into the host's code (a console sink, which may end
  // the process itself), made and used on the calling thread. Host calls run one at a time: this
  // waits while another thread's host call, or work that sets up exit handlers, is under way; the
  // calling thread's own host call may call the host again. While a thread that waits when it ends
  // is ending, it waits until that end turns out not to be the process's, or until that end's
  // deadline. Not granted once the process is ending: once an exit handler has waited, on the
  // ending thread itself, or when an end took its whole deadline. The call is then left out.
  static ExitHold forHostCall();

  // Holds the end of the process for work, made and used on the calling thread, during which a
  // library may register exit handlers of its own (as a runtime does on its first uses): no host
  // call runs meanwhile, as one that ended the process would run those handlers under the work
  // before any wait could be placed ahead of them. Waits for the host call under way on another
  // thread, if any. Not granted when the process is ending, as a plain hold.
  static ExitHold forExitHandlerSetUp();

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
  // How many ends of threads and exits are waiting for holds now.
  static int endsWaiting();
  // How many host calls are waiting for their turn now.
  static int hostCallsWaiting();

  struct State;

 private:
  enum class Purpose { work, hostCall, exitHandlerSetUp };
  explicit ExitHold(Purpose purpose);

  State* state_;          // the holds this one counts in; null when not granted
  std::uint64_t ticket_;  // its place among them
  Purpose purpose_;
};

}  // namespace dobrelant::foundation
