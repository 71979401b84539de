#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "platform/graphics/JpegReadSource.h"

namespace dobrelant::graphics {

// libjpeg holds every coefficient of a picture stored in several scans (progressive, or one
// component a scan) before its first row comes out: two bytes a sample whatever scale it is decoded
// at, 1.2 GB for a full-colour picture of 14000 x 14000 pixels, taken as the decode starts. A
// header of a few hundred bytes can declare that much, so the store must be one the file's data
// could fill. Huffman coding spends at least one bit on every block of the first scan of each
// component, so scans of n bytes hold at most 8n blocks: a picture that declares more was made to
// take memory, not to be shown. Arithmetic coding can store a block of one colour in far less than
// a bit, so its data proves no size: its pictures in several scans may take no more than
// kJpegCoefficientsWithoutProof. A picture in one scan holds no store; its decode takes memory as
// its rows come out, and stops at its first damaged row.
inline constexpr std::uint64_t kJpegCoefficientsWithoutProof = std::uint64_t{32} << 20;

// The bytes libjpeg holds for the coefficients of the picture whose header `info` has read: 0 for a
// picture in one scan.
std::uint64_t jpegCoefficientBytes(const jpeg_decompress_struct& info);

// Whether the picture whose header `info` has read from `source` may be decoded: its coefficient
// store is small, or its scans' data could fill it. Every decoder asks before it starts, so a
// picture is refused alike on every road and nothing is taken for it.
bool mayHoldJpegCoefficients(const jpeg_decompress_struct& info, const JpegSource& source);

}  // namespace dobrelant::graphics
