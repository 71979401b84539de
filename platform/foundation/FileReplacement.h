#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace dobrelant::foundation {

// A new version of the file at a path that takes that file's place only when it is complete.
//
// The bytes go to a new file in the target's folder. Where the filesystem allows it, that file has
// no name while it is written, so a writer that crashes or is killed leaves nothing behind; a name
// exists only for the instant between linking it and renaming it over the target. commit() flushes
// the data to disk, gives the new file the mode of the file it replaces, renames it into place and
// flushes the folder, so a replacement reported as done survives a crash.
// A symbolic link at the path is followed: the file it points to is replaced and the link stays.
// Hard links to the old file keep the old contents (a rename cannot keep them and stay crash-safe).
// A replacement destroyed without a successful commit leaves the target untouched.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::filesystem::path& target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Why the new file could not be made (a missing folder, a target that is not a regular file, a
  // link loop); nullopt when fd() is ready for reading and writing.
  const std::optional<std::string>& openError() const { return openError_; }
  int fd() const { return fd_; }
  // The file that commit() replaces: the target with its symbolic links followed.
  const std::filesystem::path& target() const { return target_; }

  // Puts the new file in place. Answers nullopt on success, else the system's description of the
  // step that failed; the target is then as it was, except when only the close of the new file or
  // the folder's flush after the rename failed: the new file is in place then but may not survive a
  // crash. The descriptor is closed either way.
  std::optional<std::string> commit();

 private:
  std::optional<std::string> giveName(int folder);

  std::filesystem::path target_;
  std::string named_;  // the new file's own name in the target's folder, while it has one
  std::optional<std::string> openError_;
  int fd_ = -1;
};

// Replaces the file at `path` with `bytes` as a whole, through a ReplacementFile. Answers nullopt on
// success, else the system's description of what failed (whatever was at the path is then untouched).
std::optional<std::string> writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dobrelant::foundation
