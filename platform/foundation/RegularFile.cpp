#include "platform/foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dobrelant::foundation {
namespace {

// 0 for a regular file, else the errno that refuses it.
int refusalOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int openRegularFile(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  struct stat info {};
  if (::stat(path, &info) != 0) return -1;
  if (const int refused = refusalOf(info)) {
    errno = refused;
    return -1;
  }
  // The flag stays on the descriptor: reads of a regular file never wait, with or without it.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  const int refused = ::fstat(fd, &info) != 0 ? errno : refusalOf(info);
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  return fd;
}

std::FILE* openRegularFileForReading(const char* path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
  }
  return file;
}

}  // namespace dobrelant::foundation
