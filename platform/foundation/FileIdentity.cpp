/*
 * Reads a file's device, inode, size and write and change times through stat or fstat, and packs
 * them into identity and version values. The path forms refuse a path holding a NUL byte before
 * any system call, and every form answers nullopt when the call fails.
 */
#include "platform/foundation/FileIdentity.h"

#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/foundation/PathText.h"

namespace dobrelant::foundation {
namespace {

FileIdentity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::int64_t nanoseconds(const struct timespec& time) {
  // Whole seconds scaled to nanoseconds plus the remainder: 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

FileVersion versionOf(const struct stat& info) {
  return {identityOf(info), static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(std::string_view path) {
  struct stat info;
  // Checked first because c_str() would end the text at the NUL and stat a shorter, different
  // path.
  if (holdsNulByte(path) || ::stat(std::string(path).c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

std::optional<FileIdentity> fileIdentity(int descriptor) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) return std::nullopt;
  return identityOf(info);
}

std::optional<FileVersion> fileVersion(int descriptor) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) return std::nullopt;
  return versionOf(info);
}

std::optional<FileVersion> fileVersion(std::string_view path) {
  struct stat info;
  if (holdsNulByte(path) || ::stat(std::string(path).c_str(), &info) != 0) return std::nullopt;
  return versionOf(info);
}

bool changedInTheCurrentTick(const FileVersion& version) {
  struct timespec now;
  // A clock that cannot be read counts as still in the tick, so the version is never taken as
  // settled by mistake.
  return ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || version.changedNs >= nanoseconds(now);
}

}  // namespace dobrelant::foundation
