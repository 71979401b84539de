#pragma once
#include <cstdint>
#include <filesystem>

namespace dobrelant::testing {

// Counts the events of the kinds `kinds` (inotify's IN_OPEN, IN_CREATE, ...) on one file or folder
// while the object lives, caused by anyone through any name: the file system tells of an open of a
// device or a FIFO, or of a name that came and went in a folder, which a test can observe no other
// way.
class FileEvents {
 public:
  FileEvents(const std::filesystem::path& file, std::uint32_t kinds);
  ~FileEvents();
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;

  bool watching() const { return watch_ >= 0; }
  // The events so far; -1 when the file cannot be watched.
  int count() const;

 private:
  int queue_ = -1;
  int watch_ = -1;
  std::uint32_t kinds_;
  mutable int seen_ = 0;
};

}  // namespace dobrelant::testing
