#include "tests/support/BlockedFifoWriter.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace dobrelant::testing {
namespace {

// Whether the thread sleeps inside an openat call, as its entries in /proc tell.
bool asleepInOpen(int tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  long call = -1;
  std::ifstream(task + "/syscall") >> call;
  std::string stat;
  std::getline(std::ifstream(task + "/stat"), stat);
  // The state follows the command's closing parenthesis.
  const auto close = stat.rfind(')');
  return call == SYS_openat && close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

}  // namespace

BlockedFifoWriter::BlockedFifoWriter(const std::filesystem::path& fifo)
    : fifo_(fifo), thread_([this] {
        tid_ = static_cast<int>(::gettid());
        const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
        gotThrough_ = true;
        if (fd >= 0) ::close(fd);
      }) {}

BlockedFifoWriter::~BlockedFifoWriter() {
  // A reader lets the writer's open through; it holds the FIFO until the writer is done with it.
  const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  thread_.join();
  if (reader >= 0) ::close(reader);
}

bool BlockedFifoWriter::blocked() const { return !gotThrough_ && tid_ != 0 && asleepInOpen(tid_); }

bool BlockedFifoWriter::waitUntilBlocked(std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end && !gotThrough_) {
    if (blocked()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace dobrelant::testing
