#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace dobrelant::testing {

// A thread that opens a FIFO for writing, which waits until something opens the FIFO to read: it
// gets through only if the code under test opens the FIFO. The object lets it through itself when
// it ends, so no test is left waiting.
class BlockedFifoWriter {
 public:
  explicit BlockedFifoWriter(const std::filesystem::path& fifo);
  ~BlockedFifoWriter();
  BlockedFifoWriter(const BlockedFifoWriter&) = delete;
  BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;

  // Waits, until `deadline` at most, for the writer to be asleep in its open; false when it was not
  // by then (or got through already).
  bool waitUntilBlocked(std::chrono::milliseconds deadline) const;
  // Whether the writer is asleep in its open now: a writer let through is woken at once, before
  // its open has returned.
  bool blocked() const;

 private:
  std::filesystem::path fifo_;
  std::atomic<int> tid_{0};
  std::atomic<bool> gotThrough_{false};
  std::thread thread_;
};

}  // namespace dobrelant::testing
