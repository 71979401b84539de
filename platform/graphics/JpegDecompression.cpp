#include "platform/graphics/JpegDecompression.h"

#include "platform/graphics/ExifOrientation.h"
#include "platform/graphics/JpegCoefficientStore.h"
#include "platform/graphics/JpegExifSegment.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

Orientation orientationFromMarkers(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    const Orientation orientation = exifOrientation({marker->data, marker->data_length});
    if (orientation != Orientation::up) return orientation;
  }
  return Orientation::up;
}

// CMYK scans give no BGRA conversion in libjpeg; Adobe's encoders store the inks inverted.
void cmykRowToBGRA(const std::uint8_t* cmyk, std::uint8_t* bgra, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
    const int c = inverted ? cmyk[0] : 255 - cmyk[0];
    const int m = inverted ? cmyk[1] : 255 - cmyk[1];
    const int y = inverted ? cmyk[2] : 255 - cmyk[2];
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    bgra[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    bgra[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    bgra[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    bgra[3] = 255;
  }
}

// The eighths of the stored size to decode at: what the caller draws at, in stored axes.
int decodeEighths(const jpeg_decompress_struct& info, double scale, Orientation orientation,
                  const DrawnPixelSize& drawnSize) {
  const int width = static_cast<int>(info.image_width);
  const int height = static_cast<int>(info.image_height);
  if (!drawnSize) return 8;
  const bool swaps = swapsAxes(orientation);
  const Size stored{width / scale, height / scale};
  const Size needed = drawnSize(swaps ? Size{stored.height, stored.width} : stored);
  return coveringEighths(width, height, swaps ? Size{needed.height, needed.width} : needed);
}

}  // namespace

bool readUncheckedJpegHeader(JpegDecompressor& d, const JpegSource& source, JpegExif exif) {
  if (setjmp(d.errors.jump)) return false;
  d.info.err = d.errors.install();
  jpeg_create_decompress(&d.info);
  d.created = true;
  if (source.file != nullptr) {
    if (source.read == nullptr) return false;
    d.readSource = std::make_unique<JpegReadSource>(source.file, source.read);
    d.info.src = d.readSource->manager();
  } else {
    jpeg_mem_src(&d.info, source.bytes.data(), static_cast<unsigned long>(source.bytes.size()));
  }
  d.errors.watchSource(&d.info);
  if (exif == JpegExif::kept) keepFirstExifSegment(&d.info);
  return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

bool readPictureHeader(JpegDecompressor& d, const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                       Orientation& orientation, int& eighths) {
  if (!readUncheckedJpegHeader(d, source, JpegExif::kept)) return false;
  if (!isAllowedPixelSize(d.info.image_width, d.info.image_height) || !mayHoldJpegCoefficients(d.info, source)) {
    return false;
  }
  d.cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = d.cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  orientation = orientationFromMarkers(d.info);
  // libjpeg shrinks in the frequency domain, which costs far less than decoding every pixel and
  // resampling them afterwards.
  eighths = decodeEighths(d.info, scale, orientation, drawnSize);
  d.info.scale_num = static_cast<unsigned int>(eighths);
  d.info.scale_denom = 8;
  return true;
}

bool startJpegDecompress(JpegDecompressor& d) {
  if (setjmp(d.errors.jump)) return false;
  jpeg_start_decompress(&d.info);
  return true;
}

bool readJpegScanline(JpegDecompressor& d, JSAMPROW target) {
  if (setjmp(d.errors.jump)) return false;
  // Damage is never taken back, so the decode ends where it is found: data that ran out early
  // makes libjpeg go on with grey rows to the picture's declared end.
  return jpeg_read_scanlines(&d.info, &target, 1) == 1 && d.errors.damageWarnings == 0;
}

bool readJpegRow(JpegDecompressor& d, std::uint8_t* target, std::uint8_t* cmykRow) {
  if (!readJpegScanline(d, d.cmyk ? cmykRow : target)) return false;
  if (d.cmyk) cmykRowToBGRA(cmykRow, target, static_cast<int>(d.info.output_width), d.info.saw_Adobe_marker);
  return true;
}

bool finishJpegDecompress(JpegDecompressor& d) {
  if (setjmp(d.errors.jump)) return false;
  jpeg_finish_decompress(&d.info);
  return d.errors.damageWarnings == 0;
}

}  // namespace dobrelant::graphics
