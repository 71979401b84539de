#pragma once
#include <filesystem>

namespace dobrelant::testing {

// Counts the opens of one file (by anyone, through any name) while the object lives: the file
// system tells of each, also of a device or a FIFO, which a test can observe no other way.
class OpenWatch {
 public:
  explicit OpenWatch(const std::filesystem::path& file);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool watching() const { return watch_ >= 0; }
  // The opens so far; -1 when the file cannot be watched.
  int opens() const;

 private:
  int queue_ = -1;
  int watch_ = -1;
  mutable int seen_ = 0;
};

}  // namespace dobrelant::testing
