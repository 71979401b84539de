#pragma once
// Runs a piece of test code in a forked child that may hang or eat memory without end when the
// fault under test is present: the child is killed when it passes its time or memory, so the test
// reports the fault instead of hanging or exhausting the machine.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace dobrelant::testing {

struct ChildOutcome {
  enum class Kind { exited, signalled, timedOut, tooMuchMemory, notStarted };
  Kind kind = Kind::notStarted;
  int code = 0;  // the exit status, or the signal

  bool exitedWith(int status) const { return kind == Kind::exited && code == status; }
};

// `body` runs in the child and its result is the child's exit status (it may also exec another
// program). The child must not use the test framework's assertions.
ChildOutcome runBoundedChild(const std::function<int()>& body, std::chrono::milliseconds deadline,
                             std::size_t memoryLimit);

std::string describe(const ChildOutcome& outcome);

// The memory this process holds now; a child starts out holding as much.
std::size_t ownResidentBytes();

// The most memory this process has held at once (a forked child: at least what it held as it
// started), which catches a peak that a look now and then would miss.
std::size_t peakResidentBytes();

}  // namespace dobrelant::testing
