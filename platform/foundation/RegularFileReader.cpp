#include "platform/foundation/RegularFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"

namespace dobrelant::foundation {
namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20;

PlatformError failure(int code) {
  std::string reason;
  switch (code) {
    case EINVAL: reason = "Not a regular file"; break;
    case EFBIG: reason = "File too large"; break;
    default: reason = std::strerror(code); break;
  }
  return {"POSIX", code, std::move(reason)};
}

}  // namespace

FileBytes readRegularFile(const std::filesystem::path& path, std::size_t limit) {
  const FileDescriptor file(openRegularFile(path.c_str()));
  if (!file.valid()) return failure(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return failure(errno);
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return failure(EFBIG);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const std::size_t left = limit - bytes.size();
    const std::size_t room = left < kReadChunk ? left + 1 : kReadChunk;
    const std::size_t had = bytes.size();
    bytes.resize(had + room);
    const ssize_t got = ::read(file.get(), bytes.data() + had, room);
    if (got < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) return failure(errno);
    bytes.resize(had + static_cast<std::size_t>(got));
    if (got == 0) return bytes;
    if (bytes.size() > limit) return failure(EFBIG);
  }
}

}  // namespace dobrelant::foundation
