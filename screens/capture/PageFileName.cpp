#include "screens/capture/PageFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dobrelant::screens {
namespace {

// Far more pages than one second can hold; a bound so that a folder that answers "exists" to
// every name cannot keep the loop going.
constexpr int kMaxPagesPerSecond = 10000;

std::string pageFileName(std::int64_t seconds, int ordinal) {
  const std::string stem = std::to_string(seconds);
  return (ordinal == 1 ? stem : stem + "_" + std::to_string(ordinal)) + ".JPEG";
}

}  // namespace

std::optional<std::filesystem::path> claimPageFile(const std::filesystem::path& folder, std::int64_t seconds) {
  for (int ordinal = 1; ordinal <= kMaxPagesPerSecond; ++ordinal) {
    std::filesystem::path candidate = folder / pageFileName(seconds, ordinal);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace dobrelant::screens
