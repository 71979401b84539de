#include "native/util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dobrelant::native {

FILE* openRegularFileForReading(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  // The flag stays: reads of a regular file never wait, with or without it, and clearing it
  // would cost two more system calls for every file the document builders open.
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

bool isOneOfTheFiles(const char* path, const char* const* paths, std::int32_t count) {
  struct stat self;
  if (path == nullptr || paths == nullptr || ::stat(path, &self) != 0) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    struct stat other;
    if (paths[i] != nullptr && ::stat(paths[i], &other) == 0 && other.st_dev == self.st_dev &&
        other.st_ino == self.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace dobrelant::native
