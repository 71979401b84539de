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

// The file a path names, links followed; nullopt when there is none. A path text holding a NUL
// byte names no file.
std::optional<FileIdentity> fileIdentity(std::string_view path);
// The file an open descriptor refers to; nullopt for a descriptor that is not open.
std::optional<FileIdentity> fileIdentity(int descriptor);

}  // namespace dobrelant::foundation
