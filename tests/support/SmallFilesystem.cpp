#include "tests/support/SmallFilesystem.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace dobrelant::testing {

SmallFilesystem::SmallFilesystem(std::size_t room) {
  const std::string options = "size=" + std::to_string(room) + ",mode=0700";
  mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (mounted_) return;
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  savedLimit_ = limit.rlim_cur;
  limit.rlim_cur = room;
  savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

SmallFilesystem::~SmallFilesystem() {
  if (mounted_) {
    ::umount2(folder_.path().c_str(), MNT_DETACH);
    return;
  }
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = savedLimit_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, savedHandler_);
}

std::string SmallFilesystem::fullText() const { return std::strerror(mounted_ ? ENOSPC : EFBIG); }

}  // namespace dobrelant::testing
