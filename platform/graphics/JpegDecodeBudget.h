#pragma once
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace dobrelant::graphics {

// What decoding one picture may take in libjpeg's own memory. A picture stored in several scans
// (progressive, or one component per scan) is held by libjpeg as all of its coefficients at full
// size, two bytes a sample whatever scale it is decoded at, before its first row comes out: a
// header of a few hundred bytes can declare 14000 x 14000 pixels, and so about 580 MB. 256 MiB
// holds a progressive colour photo of about 90 megapixels (45 with chroma at full resolution).
inline constexpr std::uint64_t kJpegDecodeBudget = std::uint64_t{256} << 20;
inline constexpr int kJpegDecodeBudgetMiB = static_cast<int>(kJpegDecodeBudget >> 20);

// The bytes libjpeg holds for the whole picture whose header `info` has read: 0 for a picture in
// one scan, which it decodes a few rows at a time.
std::uint64_t jpegWholePictureBytes(const jpeg_decompress_struct& info);

// Whether the picture whose header `info` has read decodes within kJpegDecodeBudget; every
// decoder refuses one that does not before it starts, so nothing is allocated for it.
inline bool fitsJpegDecodeBudget(const jpeg_decompress_struct& info) {
  return jpegWholePictureBytes(info) <= kJpegDecodeBudget;
}

}  // namespace dobrelant::graphics
