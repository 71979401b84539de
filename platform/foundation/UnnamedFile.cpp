/*
 * Makes files that go when their descriptor closes: O_TMPFILE where supported, else a mkostemp
 * file unlinked right after it is made.
 */
#include "platform/foundation/UnnamedFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/foundation/FileDescriptor.h"

namespace dobrelant::foundation {

int openUnnamedFile(int folder) {
  const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // Filesystems and kernels without unnamed files refuse them in several ways.
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
}

int openScratchFile(const std::filesystem::path& folder, std::string_view namePrefix) {
  const FileDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) return -1;
  const int fd = openUnnamedFile(folderFd.get());
  // Only missing support falls back to a named file; any other failure is returned unchanged.
  if (fd >= 0 || errno != EOPNOTSUPP) return fd;
  std::string pattern = (folder / namePrefix).string() + "XXXXXX";
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  // Unlinked at once, so the descriptor alone keeps the file.
  if (named >= 0) ::unlink(pattern.c_str());
  return named;
}

}  // namespace dobrelant::foundation
