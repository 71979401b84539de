#pragma once
#include <memory>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegErrors.h"
#include "platform/graphics/JpegReadSource.h"

namespace dobrelant::graphics {

// The steps of a libjpeg decode that every decoder shares: the whole-picture decoder, the row
// reader and the page check of the document writers. Each function that calls libjpeg has its own
// setjmp, so a failure never jumps into a finished frame.

struct JpegDecompressor {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  bool created = false;
  bool cmyk = false;  // the scan holds inks, which libjpeg gives no BGRA conversion for
  std::unique_ptr<JpegReadSource> readSource;

  JpegDecompressor() = default;
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;
  ~JpegDecompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

enum class JpegExif { skipped, kept };

// Sets the decompressor to read from `source` and reads the header up to the first scan, keeping
// the first EXIF segment when asked (JpegExifSegment.h); false for data libjpeg cannot read a
// header from. Nothing is judged: the caller asks whether the picture may be decoded
// (isAllowedPixelSize, mayHoldJpegCoefficients).
bool readUncheckedJpegHeader(JpegDecompressor& d, const JpegSource& source, JpegExif exif = JpegExif::skipped);

// Reads the header of a picture the layer can hold, with its EXIF orientation, and sets the decode
// to the eighths of the stored size that `drawnSize` needs (all eight without it). The picture is
// within the pixel limit (PixelLimits.h) and its coefficients within what its data proves
// (JpegCoefficientStore.h).
bool readPictureHeader(JpegDecompressor& d, const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                       Orientation& orientation, int& eighths);

// Starts the decode that the header read set up; output_width and output_height are known after it.
bool startJpegDecompress(JpegDecompressor& d);

// Decodes the next scanline, in the output colours set up, into `target`; false once any damage
// was found (finishJpegDecompress would refuse the picture anyway).
bool readJpegScanline(JpegDecompressor& d, JSAMPROW target);

// Decodes the next scanline as BGRA into `target` (output_width pixels); `cmykRow` is scratch
// space for ink scans.
bool readJpegRow(JpegDecompressor& d, std::uint8_t* target, std::uint8_t* cmykRow);

// Ends the decode; true when every row came undamaged.
bool finishJpegDecompress(JpegDecompressor& d);

}  // namespace dobrelant::graphics
