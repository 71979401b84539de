#include "services/assets/ZlibStream.h"

#include <zlib.h>

#include <limits>

namespace dobrelant::services {
namespace {

constexpr std::size_t chunkSize = 4096;

// Ends an initialised inflate stream on every way out.
struct InflateGuard {
  z_stream* stream;
  ~InflateGuard() { inflateEnd(stream); }
};

bool fitsZlibCount(std::size_t size) { return size <= std::numeric_limits<uInt>::max(); }

}  // namespace

std::optional<std::vector<std::uint8_t>> inflateZlibStream(std::span<const std::uint8_t> data, std::size_t limit) {
  if (data.empty() || !fitsZlibCount(data.size())) return std::nullopt;
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(data.data());  // zlib's interface is not const-correct
  stream.avail_in = static_cast<uInt>(data.size());
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  InflateGuard guard{&stream};

  // Each step inflates straight into the end of the result, so no byte is copied twice.
  std::vector<std::uint8_t> result;
  int status = Z_OK;
  do {
    const std::size_t filled = result.size();
    result.resize(filled + chunkSize);
    stream.next_out = result.data() + filled;
    stream.avail_out = chunkSize;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return std::nullopt;
    result.resize(filled + chunkSize - stream.avail_out);
    if (result.size() > limit) return std::nullopt;
  } while (stream.avail_out == 0);
  if (status != Z_STREAM_END) return std::nullopt;
  return result;
}

std::optional<std::vector<std::uint8_t>> deflateZlibStream(std::span<const std::uint8_t> data) {
  if (!fitsZlibCount(data.size())) return std::nullopt;
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> result(size);
  if (compress2(result.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  result.resize(size);
  return result;
}

}  // namespace dobrelant::services
