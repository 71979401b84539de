#include "platform/foundation/FileReplacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PathText.h"
#include "platform/foundation/UnnamedFile.h"

namespace dobrelant::foundation {
namespace {

namespace fs = std::filesystem;

// The system's own limit on links followed in one path lookup.
constexpr int kMostLinksFollowed = 40;

std::string systemError(const std::string& what, const fs::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

fs::path folderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The longest file name the folder takes; the common limit where the system cannot say.
std::size_t longestNameIn(const fs::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// A name beside the target that no other writer (thread or process) picks at the same time. It is
// the target's name with a unique ending, the name cut short where that ending would make it too
// long for the folder: a target whose name just fits must still be writable. It is used relative to
// the folder's descriptor, so neither can a path that just fits make it too long.
std::string temporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char suffix[64];
  const int suffixLength =
      std::snprintf(suffix, sizeof suffix, ".%d-%x-%u.part", static_cast<int>(::getpid()), salt, counter++);
  const std::size_t longest = longestNameIn(folderOf(target));
  std::string name = target.filename().string();
  const std::size_t room = longest > static_cast<std::size_t>(suffixLength) ? longest - suffixLength : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    // Not inside a UTF-8 sequence, so the temporary name stays readable text.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name + suffix;
}

// The target's folder, for naming files in it by their names alone.
FileDescriptor openFolder(const fs::path& target) {
  return FileDescriptor(::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Follows symbolic links at `path` (not in its folders) to the file they name, which may not exist
// yet. Answers nullopt for a loop.
std::optional<fs::path> followLinks(fs::path path) {
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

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

// The rename is a change to the folder, which reaches the disk on its own schedule: until it does, a
// crash can bring back the old file, or leave none under the name. A folder this process may not
// read cannot be opened to be synced, and some filesystems cannot sync a folder at all; there the
// rename stands as the system left it.
std::optional<std::string> syncFolder(int folderFd, const fs::path& folder) {
  FileDescriptor fd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno == EACCES ? std::nullopt : std::optional(systemError("Cannot open", folder, errno));
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return systemError("Cannot write", folder, errno);
  return std::nullopt;
}

}  // namespace

ReplacementFile::ReplacementFile(const fs::path& target) {
  if (holdsNulByte(target.native())) {
    openError_ = std::string(kPathHoldsNulByte);
    return;
  }
  if (!target.has_filename()) {
    openError_ = "No file name in the path \"" + target.string() + "\"";
    return;
  }
  const auto followed = followLinks(target);
  if (!followed) {
    openError_ = systemError("Cannot follow the links of", target, ELOOP);
    return;
  }
  target_ = *followed;
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    openError_ = "Not a regular file: " + target_.string();
    return;
  }
  const FileDescriptor folder = openFolder(target_);
  if (!folder.valid()) {
    openError_ = systemError("Cannot create a file beside", target_, errno);
    return;
  }
  // commit() gives the new file an existing file's mode.
  fd_ = openUnnamedFile(folder.get());
  if (fd_ < 0 && errno == EOPNOTSUPP) {
    // This filesystem cannot make unnamed files; a named one that is ours alone (O_EXCL) will do.
    named_ = temporaryName(target_);
    fd_ = ::openat(folder.get(), named_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) named_.clear();
  }
  if (fd_ < 0) openError_ = systemError("Cannot create a file beside", target_, errno);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (named_.empty()) return;
  const FileDescriptor folder = openFolder(target_);
  if (folder.valid()) ::unlinkat(folder.get(), named_.c_str(), 0);
}

std::optional<std::string> ReplacementFile::commit() {
  if (openError_) return openError_;
  // The data must be on disk before the rename makes it the file, or a crash could leave an empty
  // file where a good one was.
  if (::fsync(fd_) != 0) return systemError("Cannot write", target_, errno);
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0 && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
    return systemError("Cannot keep the mode of", target_, errno);
  }
  const FileDescriptor folder = openFolder(target_);
  if (!folder.valid()) return systemError("Cannot replace", target_, errno);
  const std::string name = target_.filename().string();
  // The name given here is what a writer killed before the rename leaves behind, so nothing comes
  // between the two calls.
  if (named_.empty()) {
    if (auto failure = giveName(folder.get())) return failure;
  }
  if (::renameat(folder.get(), named_.c_str(), folder.get(), name.c_str()) != 0) {
    return systemError("Cannot replace", target_, errno);
  }
  named_.clear();
  // The data already reached the disk, so a failed close can hardly mean lost data; it still
  // counts as a failed write.
  if (::close(std::exchange(fd_, -1)) != 0) return systemError("Cannot write", target_, errno);
  return syncFolder(folder.get(), folderOf(target_));
}

// Links the unnamed file into the folder under a name of its own, the only way to rename it over
// the target. The process's descriptor link works without privileges; the empty-path form is the
// fallback where /proc is not mounted.
std::optional<std::string> ReplacementFile::giveName(int folder) {
  const std::string name = temporaryName(target_);
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
      ::linkat(fd_, "", folder, name.c_str(), AT_EMPTY_PATH) != 0) {
    return systemError("Cannot write", target_, errno);
  }
  named_ = name;
  return std::nullopt;
}

std::optional<std::string> writeFileReplacing(const fs::path& path, std::span<const std::uint8_t> bytes) {
  ReplacementFile file(path);
  if (file.openError()) return file.openError();
  if (!writeAll(file.fd(), bytes)) return systemError("Cannot write", file.target(), errno);
  return file.commit();
}

}  // namespace dobrelant::foundation
