#include "tests/support/BoundedChild.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace dobrelant::testing {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::size_t residentBytes(const std::string& process) {
  std::ifstream statm("/proc/" + process + "/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

ChildOutcome runBoundedChild(const std::function<int()>& body, std::chrono::milliseconds deadline,
                             std::size_t memoryLimit) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) return {ChildOutcome::Kind::notStarted, errno};
  if (child == 0) _exit(body());

  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFEXITED(status)) return {ChildOutcome::Kind::exited, WEXITSTATUS(status)};
      return {ChildOutcome::Kind::signalled, WIFSIGNALED(status) ? WTERMSIG(status) : status};
    }
    ChildOutcome over;
    if (residentBytes(std::to_string(child)) > memoryLimit) {
      over.kind = ChildOutcome::Kind::tooMuchMemory;
    } else if (std::chrono::steady_clock::now() > end) {
      over.kind = ChildOutcome::Kind::timedOut;
    } else {
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return over;
  }
}

std::size_t ownResidentBytes() { return residentBytes("self"); }

std::size_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // kilobytes
}

std::string describe(const ChildOutcome& outcome) {
  switch (outcome.kind) {
    case ChildOutcome::Kind::exited: return "exited with status " + std::to_string(outcome.code);
    case ChildOutcome::Kind::signalled: return std::string("killed by ") + strsignal(outcome.code);
    case ChildOutcome::Kind::timedOut: return "still running at its deadline";
    case ChildOutcome::Kind::tooMuchMemory: return "grew past its memory limit";
    case ChildOutcome::Kind::notStarted: return std::string("not started: ") + std::strerror(outcome.code);
  }
  return "unknown";
}

}  // namespace dobrelant::testing
