#include "platform/foundation/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace dobrelant::foundation {
namespace {

std::string systemError(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

// A name beside the target that no other writer (thread or process) picks at the same time.
std::filesystem::path temporaryName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%d-%x-%u.part", static_cast<int>(::getpid()), salt, counter++);
  return target.string() + suffix;
}

// A new file beside the target that is removed again unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) : name_(temporaryName(target)) {
    // O_EXCL: never write into a file that is not ours; the mode goes through the umask as usual.
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd_ >= 0;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool opened() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // A failed close can mean lost data, so it counts as a failed write.
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

  bool renameTo(const std::filesystem::path& target) {
    if (std::rename(name_.c_str(), target.c_str()) != 0) return false;
    created_ = false;
    return true;
  }

 private:
  std::filesystem::path name_;
  int fd_ = -1;
  bool created_ = false;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<std::string> writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (!path.has_filename()) return "No file name in the path \"" + path.string() + "\"";
  TemporaryFile temporary(path);
  if (!temporary.opened()) return systemError("Cannot create a file beside", path, errno);
  // The data must be on disk before the rename makes it the file, or a crash could leave an empty
  // file where a good one was.
  if (!writeAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0 || !temporary.close()) {
    return systemError("Cannot write", path, errno);
  }
  if (!temporary.renameTo(path)) return systemError("Cannot replace", path, errno);
  return std::nullopt;
}

}  // namespace dobrelant::foundation
