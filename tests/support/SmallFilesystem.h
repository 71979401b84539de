#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace dobrelant::testing {

// A folder where no file can grow beyond about `room` bytes, to show what a full disk does.
//
// Where the test may mount (as root), it is a tmpfs of that size mounted over a fresh folder: the
// real thing, failing with ENOSPC. Elsewhere the process's file-size limit is set to `room` (with
// SIGXFSZ ignored, so writes beyond it fail with EFBIG instead of killing the test); that limit
// holds for every file the process writes while the object lives, so keep other writes smaller.
class SmallFilesystem {
 public:
  explicit SmallFilesystem(std::size_t room);
  ~SmallFilesystem();
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
  // The system's text for the failure that a write beyond the room gives here.
  std::string fullText() const;
  bool mounted() const { return mounted_; }

 private:
  TempDir folder_;
  bool mounted_ = false;
  unsigned long long savedLimit_ = 0;
  void (*savedHandler_)(int) = nullptr;
};

}  // namespace dobrelant::testing
