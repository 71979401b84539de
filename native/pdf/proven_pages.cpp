#include "native/pdf/proven_pages.h"

#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "native/pdf/jpeg_decode_check.h"
#include "native/util/regular_file.h"

namespace dobrelant::native {
namespace {

using foundation::FileVersion;

// Enough for the pages of several large documents; the oldest proofs go first.
constexpr std::size_t kMostProvenPages = 4096;
constexpr std::size_t kReadChunk = 65536;
// Proofs are decodes at an eighth of the size; past this many threads the disk and the memory bus
// rather than the cores set the pace, and other work on the machine gets nothing.
constexpr std::size_t kMostProofThreads = 8;
constexpr std::uint32_t kEmptyChecksum = 0;  // crc32's value for no bytes

struct Proof {
  FileVersion version;
  std::uint32_t checksum;
};

std::mutex provenLock;
std::deque<Proof> proven;  // guarded by provenLock

std::int64_t coarseNowNs() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return INT64_MAX;
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// File times move by clock ticks: a write in the tick of the last change could leave the version
// as it is, so only a version changed before the current tick can stand for its content.
bool record(const FileVersion& version, std::uint32_t checksum) {
  if (version.changedNs >= coarseNowNs()) return false;
  std::lock_guard hold(provenLock);
  proven.push_back({version, checksum});
  if (proven.size() > kMostProvenPages) proven.pop_front();
  return true;
}

std::uint32_t checksumOf(std::span<const std::uint8_t> bytes, std::uint32_t sum) {
  while (!bytes.empty()) {
    const auto part = bytes.size() < kReadChunk ? bytes.size() : kReadChunk;
    sum = static_cast<std::uint32_t>(crc32(sum, bytes.data(), static_cast<uInt>(part)));
    bytes = bytes.subspan(part);
  }
  return sum;
}

// Reads the whole file open as `fd` from its start without moving its offset, handing each part
// to `take`, which answers false to stop; false when the file could not be read to its end.
template <typename Take>
bool readWhole(int fd, Take take) {
  std::vector<std::uint8_t> buffer(kReadChunk);
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!take(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)), offset)) return false;
    offset += got;
  }
}

}  // namespace

std::optional<std::uint32_t> provenPageChecksum(const FileVersion& version) {
  std::lock_guard hold(provenLock);
  for (auto proof = proven.rbegin(); proof != proven.rend(); ++proof) {
    if (proof->version == version) return proof->checksum;
  }
  return std::nullopt;
}

bool proveJpegPage(const char* path) {
  FILE* file = openRegularFileForReading(path);
  if (file == nullptr) return false;
  const int fd = fileno(file);
  const auto before = foundation::fileVersion(fd);
  if (before && provenPageChecksum(*before)) {
    fclose(file);
    return true;
  }
  const bool clean = before && jpeg_decodes_cleanly(file, read_from_file) == JPEG_DECODES_CLEANLY;
  const auto sum = clean ? fileContentChecksum(fd) : std::nullopt;
  const auto after = foundation::fileVersion(fd);
  fclose(file);
  return sum && after == before && record(*before, *sum);
}

void proveJpegPages(const char* const* paths, std::int32_t count) {
  if (paths == nullptr || count < 2) return;
  std::atomic<std::int32_t> next{0};
  const auto proveTheRest = [&] {
    for (std::int32_t i = next++; i < count; i = next++) {
      if (paths[i] != nullptr) proveJpegPage(paths[i]);
    }
  };
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  const auto threads = std::min<std::size_t>({cores, kMostProofThreads, static_cast<std::size_t>(count)});
  std::vector<std::thread> helpers;
  // A thread the system refuses leaves its share to the others; this thread proves pages too.
  try {
    while (helpers.size() + 1 < threads) helpers.emplace_back(proveTheRest);
  } catch (const std::system_error&) {
  }
  proveTheRest();
  for (std::thread& helper : helpers) helper.join();
}

void recordPageWrittenByOurEncoder(const char* path, std::span<const std::uint8_t> bytes) {
  const int fd = openRegularFile(path);
  if (fd < 0) return;
  const auto before = foundation::fileVersion(fd);
  const bool same = before && static_cast<std::uint64_t>(before->size) == bytes.size() &&
                    readWhole(fd, [&](std::span<const std::uint8_t> part, off_t offset) {
                      return std::memcmp(part.data(), bytes.data() + offset, part.size()) == 0;
                    });
  const auto after = foundation::fileVersion(fd);
  close(fd);
  if (same && after == before) record(*before, checksumOf(bytes, kEmptyChecksum));
}

std::optional<std::uint32_t> fileContentChecksum(int fd) {
  std::uint32_t sum = kEmptyChecksum;
  const bool whole = readWhole(fd, [&](std::span<const std::uint8_t> part, off_t) {
    sum = checksumOf(part, sum);
    return true;
  });
  return whole ? std::optional(sum) : std::nullopt;
}

}  // namespace dobrelant::native
