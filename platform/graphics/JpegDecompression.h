#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegErrors.h"

namespace dobrelant::graphics {

// The steps of a libjpeg decode that the whole-picture decoder and the row reader share. Each
// function that calls libjpeg has its own setjmp, so a failure never jumps into a finished frame.

struct JpegDecompressor {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  bool created = false;
  bool cmyk = false;  // the scan holds inks, which libjpeg gives no BGRA conversion for

  JpegDecompressor() = default;
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;
  ~JpegDecompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// Where the compressed data comes from: memory, or a file read as the decoder goes.
struct JpegSource {
  std::span<const std::uint8_t> bytes;
  std::FILE* file = nullptr;
};

// Reads the header of a picture the layer can hold, with its EXIF orientation, and sets the decode
// to the eighths of the stored size that `drawnSize` needs (all eight without it).
bool readJpegHeader(JpegDecompressor& d, const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                    Orientation& orientation, int& eighths);

// Starts the decode that readJpegHeader set up; output_width and output_height are known after it.
bool startJpegDecompress(JpegDecompressor& d);

// Decodes the next scanline as BGRA into `target` (output_width pixels); `cmykRow` is scratch
// space for ink scans.
bool readJpegRow(JpegDecompressor& d, std::uint8_t* target, std::uint8_t* cmykRow);

// Ends the decode; true when every row came undamaged.
bool finishJpegDecompress(JpegDecompressor& d);

}  // namespace dobrelant::graphics
