#include <cstdlib>

#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/JpegErrors.h"

namespace dobrelant::graphics {

struct JpegRowEncoder::Compressor {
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

namespace {

// Each function below is one stretch of libjpeg calls that may longjmp back to its own setjmp;
// no local with a destructor is in scope while libjpeg runs.
bool start(JpegRowEncoder::Compressor& c, int width, int height, int quality, int dotsPerInch) {
  if (setjmp(c.errors.jump)) return false;
  c.info.err = c.errors.install();
  jpeg_create_compress(&c.info);
  c.created = true;
  jpeg_mem_dest(&c.info, &c.buffer, &c.size);

  c.info.image_width = static_cast<JDIMENSION>(width);
  c.info.image_height = static_cast<JDIMENSION>(height);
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
  return true;
}

bool writeRows(JpegRowEncoder::Compressor& c, const Bitmap& rows, int count) {
  if (setjmp(c.errors.jump)) return false;
  for (int y = 0; y < count; ++y) {
    // libjpeg's signature is not const-correct; it only reads the rows it is given.
    JSAMPROW row = const_cast<std::uint8_t*>(rows.row(y));
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  return true;
}

bool finishInto(JpegRowEncoder::Compressor& c) {
  if (setjmp(c.errors.jump)) return false;
  jpeg_finish_compress(&c.info);
  return true;
}

}  // namespace

JpegRowEncoder::JpegRowEncoder(int width, int height, int quality, int dotsPerInch)
    : compressor_(std::make_unique<Compressor>()), width_(width), height_(height) {
  ok_ = start(*compressor_, width, height, quality, dotsPerInch);
}

JpegRowEncoder::~JpegRowEncoder() = default;

bool JpegRowEncoder::write(const Bitmap& rows, int count) {
  if (ok_ && (rows.width != width_ || count < 0 || count > rows.height || written_ + count > height_)) ok_ = false;
  if (ok_) ok_ = writeRows(*compressor_, rows, count);
  if (ok_) written_ += count;
  return ok_;
}

std::vector<std::uint8_t> JpegRowEncoder::finish() {
  if (!ok_ || written_ != height_ || !finishInto(*compressor_) || compressor_->buffer == nullptr) return {};
  ok_ = false;  // spent
  return {compressor_->buffer, compressor_->buffer + compressor_->size};
}

std::vector<std::uint8_t> encodeJPEGBitmap(const Bitmap& upright, int quality, int dotsPerInch) {
  JpegRowEncoder encoder(upright.width, upright.height, quality, dotsPerInch);
  encoder.write(upright, upright.height);
  return encoder.finish();
}

}  // namespace dobrelant::graphics
