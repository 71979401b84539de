#include "platform/graphics/JpegScanData.h"

#include <vector>

namespace dobrelant::graphics {
namespace {

constexpr int kEnd = -1;
constexpr int kStartOfScan = 0xDA;
constexpr int kEndOfImage = 0xD9;

bool isRestart(int code) { return code >= 0xD0 && code <= 0xD7; }
// Markers without a length: start of image, restarts, and the temporary marker of arithmetic coding.
bool standsAlone(int code) { return code == 0xD8 || code == 0x01 || isRestart(code); }

// The stream's bytes in order, skipped over without reading where a file holds them.
class ByteCursor {
 public:
  explicit ByteCursor(const JpegSource& source) : source_(source) {
    if (source.file == nullptr) {
      at_ = source.bytes.data();
      end_ = at_ + source.bytes.size();
    } else {
      buffer_.resize(kChunk);
    }
  }

  int next() {
    if (at_ == end_ && !refill()) return kEnd;
    return *at_++;
  }

  void skip(std::uint64_t count) {
    const auto buffered = static_cast<std::uint64_t>(end_ - at_);
    if (count <= buffered) {
      at_ += count;
      return;
    }
    offset_ += count - buffered;
    at_ = end_;
  }

 private:
  static constexpr std::size_t kChunk = 65536;

  bool refill() {
    if (source_.file == nullptr || source_.read == nullptr) return false;
    const std::size_t got = source_.read(source_.file, buffer_.data(), static_cast<long long>(offset_), kChunk);
    if (got == 0) return false;
    offset_ += got;
    at_ = buffer_.data();
    end_ = at_ + got;
    return true;
  }

  const JpegSource& source_;
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* at_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t offset_ = 0;  // of the first byte after the buffered ones
};

// The code of the next marker, passing over whatever lies before it (as libjpeg does, with a
// warning) and over fill bytes.
int nextMarker(ByteCursor& in) {
  for (;;) {
    int byte = in.next();
    while (byte != kEnd && byte != 0xFF) byte = in.next();
    while (byte == 0xFF) byte = in.next();
    if (byte != 0) return byte;
  }
}

// Counts the scan's data up to the marker that ends it, whose code it answers.
int countScan(ByteCursor& in, std::uint64_t& count, std::uint64_t enough) {
  while (count < enough) {
    int byte = in.next();
    if (byte == kEnd) return kEnd;
    if (byte != 0xFF) {
      ++count;
      continue;
    }
    while (byte == 0xFF) byte = in.next();
    if (byte == 0) {
      ++count;  // a data byte of 0xFF
    } else if (!isRestart(byte)) {
      return byte;
    }
  }
  return kEnd;
}

}  // namespace

std::uint64_t countJpegScanBytes(const JpegSource& source, std::uint64_t enough) {
  ByteCursor in(source);
  std::uint64_t count = 0;
  int marker = nextMarker(in);
  while (marker != kEnd && marker != kEndOfImage && count < enough) {
    if (standsAlone(marker)) {
      marker = nextMarker(in);
      continue;
    }
    const int high = in.next();
    const int low = in.next();
    if (low == kEnd) break;
    const int length = high << 8 | low;
    if (length < 2) break;
    in.skip(static_cast<std::uint64_t>(length - 2));
    marker = marker == kStartOfScan ? countScan(in, count, enough) : nextMarker(in);
  }
  return count;
}

}  // namespace dobrelant::graphics
