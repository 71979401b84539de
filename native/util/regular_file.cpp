#include "native/util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/FileIdentity.h"

namespace dobrelant::native {

int openRegularFile(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // The flag stays: reads of a regular file never wait, with or without it, and clearing it
  // would cost two more system calls for every file the document builders open.
  return fd;
}

FILE* openRegularFileForReading(const char* path) {
  const int fd = openRegularFile(path);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

bool isOneOfTheFiles(const char* path, const char* const* paths, std::int32_t count) {
  if (path == nullptr || paths == nullptr) return false;
  const auto self = foundation::fileIdentity(path);
  if (!self) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (paths[i] != nullptr && foundation::fileIdentity(paths[i]) == self) return true;
  }
  return false;
}

}  // namespace dobrelant::native
