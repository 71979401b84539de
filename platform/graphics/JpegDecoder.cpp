#include <algorithm>
#include <cstring>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/ExifOrientation.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/JpegErrors.h"
#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

struct Decompressor {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  bool created = false;

  Decompressor() = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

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

// Where the compressed data comes from: memory, or a file read as the decoder goes.
struct JpegSource {
  std::span<const std::uint8_t> bytes;
  std::FILE* file = nullptr;
};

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

// Rows a turned picture is decoded into before they move to their upright places.
constexpr int kBandRows = 32;

// Everything libjpeg may longjmp out of happens here; the objects it touches live in the caller,
// and no local with a destructor is in scope when libjpeg is called.
bool decodeInto(Decompressor& d, const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                PixelLayout layout, Bitmap& bitmap, Bitmap& band, std::vector<std::uint8_t>& cmykRow,
                Orientation& orientation, int& eighths) {
  if (setjmp(d.errors.jump)) return false;
  d.info.err = d.errors.install();
  jpeg_create_decompress(&d.info);
  d.created = true;
  if (source.file) {
    jpeg_stdio_src(&d.info, source.file);
  } else {
    jpeg_mem_src(&d.info, source.bytes.data(), static_cast<unsigned long>(source.bytes.size()));
  }
  jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!isAllowedPixelSize(d.info.image_width, d.info.image_height)) return false;

  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  orientation = orientationFromMarkers(d.info);
  // libjpeg shrinks in the frequency domain, which costs far less than decoding every pixel and
  // resampling them afterwards.
  eighths = decodeEighths(d.info, scale, orientation, drawnSize);
  d.info.scale_num = static_cast<unsigned int>(eighths);
  d.info.scale_denom = 8;

  jpeg_start_decompress(&d.info);
  const int width = static_cast<int>(d.info.output_width);
  const int height = static_cast<int>(d.info.output_height);
  const bool turn = layout == PixelLayout::upright && orientation != Orientation::up;
  bitmap = turn && swapsAxes(orientation) ? Bitmap(height, width) : Bitmap(width, height);
  if (turn) band = Bitmap(width, std::min(height, kBandRows));
  if (cmyk) cmykRow.resize(static_cast<std::size_t>(width) * 4);
  while (d.info.output_scanline < d.info.output_height) {
    const int y = static_cast<int>(d.info.output_scanline);
    std::uint8_t* target = turn ? band.row(y % kBandRows) : bitmap.row(y);
    JSAMPROW row = cmyk ? cmykRow.data() : target;
    if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
    if (cmyk) cmykRowToBGRA(cmykRow.data(), target, width, d.info.saw_Adobe_marker);
    if (turn && (y % kBandRows == kBandRows - 1 || y == height - 1)) {
      placeStoredRows(band, y % kBandRows + 1, y - y % kBandRows, width, height, orientation, bitmap);
    }
  }
  jpeg_finish_decompress(&d.info);
  return d.errors.damageWarnings == 0;
}

std::optional<Image> decodeJPEG(const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                                PixelLayout layout) {
  if (!(scale > 0)) scale = 1;
  Decompressor decompressor;
  Bitmap bitmap;
  Bitmap band;
  std::vector<std::uint8_t> cmykRow;
  Orientation orientation = Orientation::up;
  int eighths = 8;
  if (!decodeInto(decompressor, source, scale, drawnSize, layout, bitmap, band, cmykRow, orientation, eighths)) {
    return std::nullopt;
  }
  // A picture shrunk to k/8 holds k/8 as many pixels per point, so its size in points is that of
  // the whole picture.
  const Orientation tag = layout == PixelLayout::upright ? Orientation::up : orientation;
  return Image(std::make_shared<const Bitmap>(std::move(bitmap)), scale * eighths / 8, tag);
}

}  // namespace

bool looksLikeJPEG(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<Image> decodeJPEGData(std::span<const std::uint8_t> bytes, double scale,
                                    const DrawnPixelSize& drawnSize, PixelLayout layout) {
  if (!looksLikeJPEG(bytes)) return std::nullopt;
  return decodeJPEG({.bytes = bytes}, scale, drawnSize, layout);
}

std::optional<Image> decodeJPEGFile(std::FILE* file, double scale, const DrawnPixelSize& drawnSize,
                                    PixelLayout layout) {
  return decodeJPEG({.bytes = {}, .file = file}, scale, drawnSize, layout);
}

}  // namespace dobrelant::graphics
