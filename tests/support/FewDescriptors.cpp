#include "tests/support/FewDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace dobrelant::testing {
namespace {

// Low enough that taking up every free descriptor is quick, high enough for what a test keeps open.
constexpr rlim_t kLimit = 256;

}  // namespace

FewDescriptors::FewDescriptors(int left) {
  ::getrlimit(RLIMIT_NOFILE, &saved_);
  rlimit lowered = saved_;
  lowered.rlim_cur = std::min(saved_.rlim_cur, kLimit);
  ::setrlimit(RLIMIT_NOFILE, &lowered);
  for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    held_.push_back(fd);
  }
  for (; left > 0 && !held_.empty(); --left) {
    ::close(held_.back());
    held_.pop_back();
  }
}

FewDescriptors::~FewDescriptors() {
  for (const int fd : held_) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved_);
}

}  // namespace dobrelant::testing
