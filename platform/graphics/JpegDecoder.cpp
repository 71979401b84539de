#include <cstring>

#include "platform/graphics/ExifOrientation.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/JpegErrors.h"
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

// Everything libjpeg may longjmp out of happens here; the objects it touches live in the caller,
// and no local with a destructor is in scope when libjpeg is called.
bool decodeInto(Decompressor& d, std::span<const std::uint8_t> bytes, Bitmap& bitmap,
                std::vector<std::uint8_t>& cmykRow, Orientation& orientation) {
  if (setjmp(d.errors.jump)) return false;
  d.info.err = d.errors.install();
  jpeg_create_decompress(&d.info);
  d.created = true;
  jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!isAllowedPixelSize(d.info.image_width, d.info.image_height)) return false;

  const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  orientation = orientationFromMarkers(d.info);

  jpeg_start_decompress(&d.info);
  bitmap = Bitmap(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height));
  if (cmyk) cmykRow.resize(static_cast<std::size_t>(bitmap.width) * 4);
  while (d.info.output_scanline < d.info.output_height) {
    const int y = static_cast<int>(d.info.output_scanline);
    JSAMPROW row = cmyk ? cmykRow.data() : bitmap.row(y);
    if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
    if (cmyk) cmykRowToBGRA(cmykRow.data(), bitmap.row(y), bitmap.width, d.info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&d.info);
  return d.errors.damageWarnings == 0;
}

}  // namespace

bool looksLikeJPEG(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<Image> decodeJPEGData(std::span<const std::uint8_t> bytes, double scale) {
  if (!looksLikeJPEG(bytes)) return std::nullopt;
  Decompressor decompressor;
  Bitmap bitmap;
  std::vector<std::uint8_t> cmykRow;
  Orientation orientation = Orientation::up;
  if (!decodeInto(decompressor, bytes, bitmap, cmykRow, orientation)) return std::nullopt;
  return Image(std::make_shared<const Bitmap>(std::move(bitmap)), scale, orientation);
}

}  // namespace dobrelant::graphics
