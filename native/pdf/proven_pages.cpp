#include "native/pdf/proven_pages.h"

#include <sched.h>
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

#include "native/pdf/jpeg_decode_verdict.h"
#include "native/pdf/jpeg_stream_check.h"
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
  // File times move by clock ticks: a write in the tick of the file's last change could leave its
  // version as it is. A proof taken in that tick holds only once the content has been summed
  // again in a later tick, from which on any write moves the change time.
  bool settled;
};

std::mutex provenLock;
std::deque<Proof> proven;  // guarded by provenLock

// `settled`: whether the content was seen in a later tick than the version's last change.
void record(const FileVersion& version, std::uint32_t checksum, bool settled) {
  std::lock_guard hold(provenLock);
  proven.push_back({version, checksum, settled});
  if (proven.size() > kMostProvenPages) proven.pop_front();
}

std::optional<Proof> proofOf(const FileVersion& version) {
  std::lock_guard hold(provenLock);
  for (auto proof = proven.rbegin(); proof != proven.rend(); ++proof) {
    if (proof->version == version) return *proof;
  }
  return std::nullopt;
}

void settle(const FileVersion& version) {
  std::lock_guard hold(provenLock);
  for (Proof& proof : proven) {
    if (proof.version == version) proof.settled = true;
  }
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

// The cores this process may run on (fewer than the machine's when it is pinned to some).
std::size_t coresOfThisProcess() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return std::max(1U, std::thread::hardware_concurrency());
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
}

}  // namespace

std::optional<std::uint32_t> provenPageChecksum(int fd) {
  const auto version = foundation::fileVersion(fd);
  const auto proof = version ? proofOf(*version) : std::nullopt;
  if (!proof) return std::nullopt;
  if (proof->settled) return proof->checksum;
  if (foundation::changedInTheCurrentTick(*version) || fileContentChecksum(fd) != proof->checksum) {
    return std::nullopt;
  }
  settle(*version);
  return proof->checksum;
}

bool proveJpegPage(const char* path) {
  // A page already proven as its path names it now (our encoder's page, typically) is not opened
  // here: its add opens it anyway and holds its own descriptor to the proof, settling it there.
  if (const auto named = foundation::fileVersion(path); named && proofOf(*named)) return true;
  FILE* file = openRegularFileForReading(path);
  if (file == nullptr) return false;
  const int fd = fileno(file);
  bool isProven = provenPageChecksum(fd).has_value();
  const auto before = foundation::fileVersion(fd);
  // Only a file last changed before this tick: a write during the decode then shows in its times.
  if (!isProven && before && !foundation::changedInTheCurrentTick(*before) &&
      jpeg_stream_is_complete(file, read_from_file) && read_file_seek(file, 0, SEEK_SET) == 0 &&
      jpeg_decode_check_remembered(file, read_from_file) == JPEG_DECODES_CLEANLY) {
    const auto sum = fileContentChecksum(fd);
    isProven = sum && foundation::fileVersion(fd) == before;
    if (isProven) record(*before, *sum, true);
  }
  fclose(file);
  return isProven;
}

void proveJpegPages(const char* const* paths, std::int32_t count) {
  if (paths == nullptr || count < 2) return;
  std::atomic<std::int32_t> next{0};
  const auto proveTheRest = [&] {
    for (std::int32_t i = next++; i < count; i = next++) {
      if (paths[i] != nullptr) proveJpegPage(paths[i]);
    }
  };
  const auto threads =
      std::min<std::size_t>({coresOfThisProcess(), kMostProofThreads, static_cast<std::size_t>(count)});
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
  const bool settled = before && !foundation::changedInTheCurrentTick(*before);
  // The size is only what the file measured before it was read: a file that grows meanwhile reads
  // on past the bytes, so each part is compared only where the bytes reach, and the whole must end
  // where they end.
  std::size_t compared = 0;
  const bool same = before && static_cast<std::uint64_t>(before->size) == bytes.size() &&
                    readWhole(fd, [&](std::span<const std::uint8_t> part, off_t) {
                      if (part.size() > bytes.size() - compared ||
                          std::memcmp(part.data(), bytes.data() + compared, part.size()) != 0) {
                        return false;
                      }
                      compared += part.size();
                      return true;
                    }) &&
                    compared == bytes.size();
  const auto after = foundation::fileVersion(fd);
  close(fd);
  if (same && after == before) record(*before, checksumOf(bytes, kEmptyChecksum), settled);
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
