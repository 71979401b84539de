#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include <jpeglib.h>

namespace dobrelant::graphics {

// Reads up to `length` bytes at `offset` of `file` into `buffer` and answers how many came: a file
// whose bytes are stored otherwise than as plain JPEG data (scrambled, say) comes back plain.
using ReadFileAt = std::size_t (*)(std::FILE* file, void* buffer, long long offset, std::size_t length);

// The plain bytes of `file` by their offset, leaving its stream where it stands.
std::size_t readPlainFileAt(std::FILE* file, void* buffer, long long offset, std::size_t length);

// Where the compressed data comes from: memory, or a file read as the decoder goes, through `read`
// from its start.
struct JpegSource {
  std::span<const std::uint8_t> bytes;
  std::FILE* file = nullptr;
  ReadFileAt read = readPlainFileAt;
};

// libjpeg's source over a file read through a ReadFileAt from its start. A file that ends early
// ends as libjpeg's own sources end it: with a warning of damage and an end-of-image marker.
class JpegReadSource {
 public:
  JpegReadSource(std::FILE* file, ReadFileAt read);
  JpegReadSource(const JpegReadSource&) = delete;
  JpegReadSource& operator=(const JpegReadSource&) = delete;

  // The source to set as the decompressor's `src`; it must outlive the decode.
  jpeg_source_mgr* manager() { return &manager_; }

 private:
  static constexpr std::size_t kChunk = 65536;

  static boolean fill(j_decompress_ptr info);
  static void skip(j_decompress_ptr info, long count);

  jpeg_source_mgr manager_{};  // first, so that libjpeg's pointer to it is the source's own
  std::FILE* file_;
  ReadFileAt read_;
  long long offset_ = 0;
  JOCTET bytes_[kChunk];
};

}  // namespace dobrelant::graphics
