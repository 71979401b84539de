#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace dobrelant::foundation {

// What makes a file the same file whatever it is called: its device and inode. Two names compare
// equal through it when one is another spelling, a symbolic link or a hard link of the other.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One version of a file's content: the file, its size, and the times of its last write and of its
// last change. Whoever may write a file can also set its write time back (touch -r), so a rewrite
// in place that keeps the size and restores that time looks untouched by it; the change time is
// set by the system alone and moves with every write.
struct FileVersion {
  FileIdentity file;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The file a path names, links followed; nullopt when there is none. A path text holding a NUL
// byte names no file.
std::optional<FileIdentity> fileIdentity(std::string_view path);
// The file an open descriptor refers to; nullopt for a descriptor that is not open.
std::optional<FileIdentity> fileIdentity(int descriptor);
// The version of the file an open descriptor refers to; nullopt for a descriptor that is not open.
std::optional<FileVersion> fileVersion(int descriptor);
// The version of the file a path names now, links followed; nullopt when there is none. Only a
// hint: the path may name another file by the time it is opened.
std::optional<FileVersion> fileVersion(std::string_view path);
// Whether the version's last change falls in the system clock's current tick. File times move by
// ticks, so a further write in that tick could leave the version as it is: content seen now is
// only sure to show any later write in the version once this is false.
bool changedInTheCurrentTick(const FileVersion& version);

}  // namespace dobrelant::foundation
