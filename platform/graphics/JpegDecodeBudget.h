#pragma once
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace dobrelant::graphics {

// What decoding one picture may take, judged from what its file can hold. A header of a few
// hundred bytes can declare 14000 x 14000 pixels: libjpeg holds all the coefficients of a picture
// stored in several scans (progressive, or one component per scan) before its first row comes out,
// two bytes a sample whatever scale it is decoded at, and the picture's pixels take four bytes each
// where they are kept whole (about 1.2 GB and 784 MB there). Huffman coding spends at least one bit
// on every block of a scan, so a file of n bytes holds at most 8n blocks: a picture that declares
// more was made to take memory and time, not to be shown, however large a real photo may be (up
// to the 200-megapixel limit, PixelLimits.h). A picture whose coefficients and pixels together
// take no more than kJpegUnprovenBytes is not asked: arithmetic coding can store a picture of one
// colour in less than a bit a block.
inline constexpr std::uint64_t kJpegUnprovenBytes = std::uint64_t{32} << 20;

// The bytes libjpeg holds for the whole picture whose header `info` has read: 0 for a picture in
// one scan, which it decodes a few rows at a time.
std::uint64_t jpegWholePictureBytes(const jpeg_decompress_struct& info);

// Whether a file of `fileBytes` could hold every block that the header `info` has read declares.
bool jpegFileCanHoldPicture(const jpeg_decompress_struct& info, std::uint64_t fileBytes);

// Whether the picture whose header `info` has read, from a file of `fileBytes`, may be decoded:
// every decoder asks before it starts, whether it keeps the picture whole or hands its rows on, so
// a picture is refused alike on every road and nothing is allocated for it.
bool fitsJpegDecodeBudget(const jpeg_decompress_struct& info, std::uint64_t fileBytes);

// The size of the open file `file`; 0 when it has none (a stream that is not a regular file).
std::uint64_t jpegFileBytes(std::FILE* file);

}  // namespace dobrelant::graphics
