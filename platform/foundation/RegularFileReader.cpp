#include "platform/foundation/RegularFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RegularFile.h"

namespace dobrelant::foundation {
namespace {

// How much a file that grows while it is read may add before the buffer grows again.
constexpr std::size_t kGrowthChunk = std::size_t{1} << 20;

PlatformError failure(int code) {
  std::string reason;
  switch (code) {
    case EINVAL: reason = "Not a regular file"; break;
    case EFBIG: reason = "File too large"; break;
    default: reason = std::strerror(code); break;
  }
  return {"POSIX", code, std::move(reason)};
}

// A read that a signal interrupted is tried again.
ssize_t readSome(int file, std::uint8_t* into, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(file, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

FileBytes readRegularFile(const std::filesystem::path& path, std::size_t limit) {
  const FileDescriptor file(openRegularFile(path.c_str()));
  if (!file.valid()) return failure(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return failure(errno);
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return failure(EFBIG);

  try {
    // The measured size is read into a buffer of exactly that size; only a file that grows after
    // it was measured makes the buffer grow, and never past the limit.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
      if (filled == bytes.size()) {
        std::uint8_t probe = 0;
        const ssize_t more = readSome(file.get(), &probe, 1);
        if (more < 0) return failure(errno);
        if (more == 0) return bytes;
        if (filled == limit) return failure(EFBIG);
        const std::size_t grown = std::min(limit, filled + kGrowthChunk);
        bytes.reserve(grown);  // exactly: a doubled capacity could be twice the limit
        bytes.resize(grown);
        bytes[filled++] = probe;
      }
      const ssize_t got = readSome(file.get(), bytes.data() + filled, bytes.size() - filled);
      if (got < 0) return failure(errno);
      if (got == 0) {
        bytes.resize(filled);
        return bytes;
      }
      filled += static_cast<std::size_t>(got);
    }
  } catch (const std::bad_alloc&) {
    return failure(ENOMEM);
  }
}

}  // namespace dobrelant::foundation
