#include "native/pdf/jpeg_stream_check.h"

#include <stdint.h>
#include <string.h>

#include <memory>

namespace {

// Entropy-coded data stuffs a zero after every FF byte it holds, which in a noisy page is one
// byte in forty: looking at every FF on its own would cost more than reading the file.
constexpr size_t kBlock = 16;
using Block = uint8_t __attribute__((vector_size(kBlock)));

// Whether any of the kBlock bytes at `bytes` is an FF not followed by a zero (reads kBlock + 1).
bool hasUnstuffedFF(const uint8_t* bytes) {
  Block here;
  Block next;
  memcpy(&here, bytes, kBlock);
  memcpy(&next, bytes + 1, kBlock);
  const auto found = (here == 0xFF) & (next != 0);
  uint64_t halves[2];
  memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Large enough that a page at 200 dpi is walked in one or two reads, small enough to stay on the heap.
constexpr size_t kChunk = 65536;

// One buffer per thread, kept for the next page: freeing it after every page had the heap given
// back to the system and taken again each time.
uint8_t* chunkOfThisThread() {
  thread_local const std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
  return chunk.get();
}

// Sequential bytes of the file through the document's reader, so scrambled inputs read as plain.
class ByteStream {
 public:
  ByteStream(FILE* file, read_fn read) : file_(file), read_(read), buffer_(chunkOfThisThread()) {}

  // The next byte, or -1 at the end of the file or on a read error.
  int next() {
    if (position_ == end_ && !refill()) return -1;
    return buffer_[position_++];
  }

  bool skip(size_t count) {
    while (count > 0) {
      if (position_ == end_ && !refill()) return false;
      const size_t step = count < end_ - position_ ? count : end_ - position_;
      position_ += step;
      count -= step;
    }
    return true;
  }

  // Moves past the next FF byte of entropy-coded data, passing over whole blocks in which every
  // FF is a stuffed zero (FF 00); false when the file ends first.
  bool skipToMarkerByte() {
    for (;;) {
      if (position_ == end_ && !refill()) return false;
      while (position_ + kBlock < end_ && !hasUnstuffedFF(buffer_ + position_)) position_ += kBlock;
      const void* found = memchr(buffer_ + position_, 0xFF, end_ - position_);
      if (found != nullptr) {
        position_ = static_cast<size_t>(static_cast<const uint8_t*>(found) - buffer_) + 1;
        return true;
      }
      position_ = end_;
    }
  }

 private:
  bool refill() {
    const size_t got = read_(file_, buffer_, offset_, kChunk);
    offset_ += static_cast<long long>(got);
    position_ = 0;
    end_ = got;
    return got > 0;
  }

  FILE* file_;
  read_fn read_;
  uint8_t* buffer_;  // not cleared: only what a read filled is looked at
  long long offset_ = 0;
  size_t position_ = 0;
  size_t end_ = 0;
};

bool isFrame(int code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC; }
bool standsAlone(int code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }
constexpr int kStartOfScan = 0xDA;
constexpr int kEndOfImage = 0xD9;

// After a scan header: the code of the first marker that ends the entropy-coded data (stuffed
// zeros, restart markers and fill bytes belong to the data), or -1 at the end of the file.
int markerAfterScanData(ByteStream& bytes) {
  for (;;) {
    if (!bytes.skipToMarkerByte()) return -1;
    int code = bytes.next();
    while (code == 0xFF) code = bytes.next();
    if (code < 0) return -1;
    if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7)) return code;
  }
}

}  // namespace

extern "C" {

int jpeg_stream_is_complete(FILE* file, read_fn read) {
  if (file == nullptr || read == nullptr) return 0;
  ByteStream bytes(file, read);
  if (bytes.next() != 0xFF || bytes.next() != 0xD8) return 0;
  bool frame = false;
  bool scan = false;
  int code = -1;  // a marker code already read, after scan data
  for (;;) {
    if (code < 0) {
      // Cameras pad between segments with zero bytes, which every decoder passes over.
      int next = bytes.next();
      while (next == 0x00) next = bytes.next();
      if (next != 0xFF) return 0;
      code = bytes.next();
      while (code == 0xFF) code = bytes.next();
      if (code < 0) return 0;
    }
    if (code == kEndOfImage) return frame && scan ? 1 : 0;
    if (standsAlone(code)) {
      code = -1;
      continue;
    }
    const int high = bytes.next();
    const int low = bytes.next();
    if (high < 0 || low < 0) return 0;
    const size_t length = static_cast<size_t>((high << 8) | low);
    if (length < 2 || !bytes.skip(length - 2)) return 0;
    frame = frame || isFrame(code);
    if (code == kStartOfScan) {
      if (!frame) return 0;
      scan = true;
      code = markerAfterScanData(bytes);
      if (code < 0) return 0;
    } else {
      code = -1;
    }
  }
}

}  // extern "C"
