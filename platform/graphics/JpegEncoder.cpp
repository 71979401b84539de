#include <cstdlib>

#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/JpegErrors.h"

namespace dobrelant::graphics {
namespace {

struct Compressor {
  jpeg_compress_struct info{};
  JpegErrors errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;

  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);  // jpeg_mem_dest allocates with malloc
  }
};

bool encodeInto(Compressor& c, const Bitmap& upright, int quality, int dotsPerInch) {
  if (setjmp(c.errors.jump)) return false;
  c.info.err = c.errors.install();
  jpeg_create_compress(&c.info);
  c.created = true;
  jpeg_mem_dest(&c.info, &c.buffer, &c.size);

  c.info.image_width = static_cast<JDIMENSION>(upright.width);
  c.info.image_height = static_cast<JDIMENSION>(upright.height);
  c.info.input_components = 4;
  c.info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c.info);  // YCbCr with 2x2 sampled chroma (4:2:0), Huffman, no progression
  jpeg_set_quality(&c.info, quality, TRUE);
  // The JFIF segment leads the file and carries the resolution that document writers read back.
  c.info.write_JFIF_header = TRUE;
  c.info.density_unit = 1;
  c.info.X_density = static_cast<UINT16>(dotsPerInch);
  c.info.Y_density = static_cast<UINT16>(dotsPerInch);

  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    // libjpeg's signature is not const-correct; it only reads the rows it is given.
    JSAMPROW row = const_cast<std::uint8_t*>(upright.row(static_cast<int>(c.info.next_scanline)));
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  jpeg_finish_compress(&c.info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodeJPEGBitmap(const Bitmap& upright, int quality, int dotsPerInch) {
  Compressor compressor;
  if (!encodeInto(compressor, upright, quality, dotsPerInch) || !compressor.buffer) return {};
  return {compressor.buffer, compressor.buffer + compressor.size};
}

}  // namespace dobrelant::graphics
