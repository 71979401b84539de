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
// are not in it). Nothing here ever makes one thread wait for another, except an end of a thread
// or an exit waiting for the holds: granting and giving back a hold never waits.
//
// Held work must not call the host: a host callback that waits for the exiting thread would keep
// the exit waiting until its deadline. What the host should hear of held work reaches it after the
// hold goes. A call into the host's code is held itself (forHostCall): an exit on another thread
// waits for it, so that a host callback that ends the process ends it alone, and none starts once
// the process is ending, as it would run the exit handlers a second time at once. Once the process
// is ending (its main thread has begun to end, or an exit handler of the library has waited), no
// more holds are granted.
class ExitHold {
 public:
  // How long an exit waits for the holds at most, from the moment it begins to wait, unless
  // setLongestWait chose another bound.
  static constexpr std::chrono::seconds kLongestWait{5};

  // The bound an exit waits for the holds at most: kLongestWait, or what setLongestWait gave.
  static std::chrono::milliseconds longestWait();
  // Gives every later exit another bound. For a program that must tell an exit that waited for its
  // work from one that gave up on it, on a machine of any speed and load: the library's own exit
  // tests, whose held work may take longer than kLongestWait on a starved core. Safe on any thread.
  static void setLongestWait(std::chrono::milliseconds wait);

  // Holds the end of the process from now until this object goes, for work that may be handed to
  // another thread. Safe on any thread; never waits. Not granted (false) once the process is
  // ending, when the work must not start, nor on a thread whose end has begun to wait.
  ExitHold();
  ~ExitHold();
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;

  // Holds the end of the process for a call into the host's code (a console sink, which may end
  // the process itself), made and used on the calling thread. Never waits; not granted once the
  // process is ending, when the call is left out.
  static ExitHold forHostCall();

  // Holds the end of the process for work, made and used on the calling thread, during which a
  // library may register exit handlers of its own (as a runtime does on its first uses). Never
  // waits. A thread whose end waits (waitWhenThisThreadEnds) and that ends while one is under way
  // on another thread waits for it: an exit on that thread would otherwise run the handlers just
  // registered under the work, before any wait could be placed ahead of them. Not granted when the
  // process is ending, as a plain hold.
  static ExitHold forExitHandlerSetUp();

  explicit operator bool() const { return state_ != nullptr; }

  // Makes every exit wait for the holds before the exit handlers registered so far run (exit
  // handlers run in the reverse order of their registration). A library that registers exit
  // handlers of its own, at load or lazily on first use, calls this after it did.
  static void waitBeforeEarlierExitHandlers();

  // Makes the calling thread wait when it ends, before anything else of its end, and so, when it
  // ends the process by returning from main or calling exit, before any exit handler runs at all.
  // On the process's main thread that end is the process's: the process is ending from then on,
  // and it waits for every hold. On any other thread it may be an exit or a plain end of the
  // thread, so it waits only for the work under way elsewhere that may register exit handlers
  // (forExitHandlerSetUp), which is short; the exit handlers' waits cover the rest. The wait that
  // begins an exit sets the exit's deadline.
  static void waitWhenThisThreadEnds();

  // How many holds are granted and not yet gone.
  static int count();
  // How many ends of threads and exits are waiting for holds now.
  static int endsWaiting();

  struct State;

 private:
  enum class Purpose { work, hostCall, exitHandlerSetUp };
  explicit ExitHold(Purpose purpose);

  State* state_;          // the holds this one counts in; null when not granted
  std::uint64_t ticket_;  // its place among them
};

}  // namespace dobrelant::foundation
