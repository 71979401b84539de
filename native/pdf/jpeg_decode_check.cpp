#include "native/pdf/jpeg_decode_check.h"

#include <vector>

#include "platform/graphics/JpegCoefficientStore.h"
#include "platform/graphics/JpegDecompression.h"

namespace {

using dobrelant::graphics::JpegDecompressor;
using dobrelant::graphics::JpegSource;

constexpr unsigned kSmallestScale = 8;

bool hasSupportedColour(const jpeg_decompress_struct& info) {
  if (info.num_components == 1) return info.jpeg_color_space == JCS_GRAYSCALE;
  return info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
}

// The least pixel work that still reads every entropy-coded byte: an eighth of the size, in grey,
// with the cheapest transform and no smoothing.
void setCheapestOutput(jpeg_decompress_struct& info) {
  info.scale_num = 1;
  info.scale_denom = kSmallestScale;
  info.out_color_space = JCS_GRAYSCALE;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
}

// The writer's readers answer nothing once a read has met the end of the file, until the stream is
// repositioned. The check reads by offset, by turns in libjpeg and in the count of scan data, and
// one's last short read must not end the other's reads: each read starts with the stream's
// indicators cleared.
template <read_fn read>
std::size_t readAfresh(std::FILE* file, void* buffer, long long offset, std::size_t length) {
  clearerr(file);
  return read(file, buffer, offset, length);
}

dobrelant::graphics::ReadFileAt afresh(read_fn read) {
  if (read == read_from_file) return readAfresh<read_from_file>;
  if (read == read_from_pfscrambled_file) return readAfresh<read_from_pfscrambled_file>;
  return read;
}

int decode(const JpegSource& source) {
  JpegDecompressor d;
  if (!dobrelant::graphics::readUncheckedJpegHeader(d, source)) return JPEG_DAMAGED;
  if (!hasSupportedColour(d.info)) return JPEG_COLOUR_UNSUPPORTED;
  if (!dobrelant::graphics::mayHoldJpegCoefficients(d.info, source)) return JPEG_SIZE_UNPROVEN;
  setCheapestOutput(d.info);
  if (!dobrelant::graphics::startJpegDecompress(d)) return JPEG_DAMAGED;
  std::vector<JSAMPLE> row(d.info.output_width);
  while (d.info.output_scanline < d.info.output_height) {
    if (!dobrelant::graphics::readJpegScanline(d, row.data())) return JPEG_DAMAGED;
  }
  // Reads on to the end-of-image marker, where bytes left over after the scan are found.
  return dobrelant::graphics::finishJpegDecompress(d) ? JPEG_DECODES_CLEANLY : JPEG_DAMAGED;
}

}  // namespace

extern "C" {

int jpeg_decodes_cleanly(FILE* file, read_fn read) {
  if (file == nullptr || read == nullptr) return JPEG_DAMAGED;
  return decode({.bytes = {}, .file = file, .read = afresh(read)});
}

int jpeg_buffer_decodes_cleanly(const uint8_t* data, size_t length) {
  if (data == nullptr || length == 0) return JPEG_DAMAGED;
  return decode({.bytes = {data, length}});
}

}  // extern "C"
