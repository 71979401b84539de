#include "native/pdf/jpeg_decode_check.h"
#include "native/pdf/jpeg_decode_verdict.h"

// jpeglib.h needs the size types of stdio.h first.
#include <stdio.h>
#include <jpeglib.h>
#include <jerror.h>

#include <memory>

#include "platform/graphics/JpegDecodeBudget.h"
#include "platform/graphics/JpegErrors.h"

namespace {

constexpr size_t kChunk = 65536;
constexpr unsigned kSmallestScale = 8;

// libjpeg's source, fed through the document's reader so scrambled inputs decode as plain data.
struct ReaderSource {
  jpeg_source_mgr base;
  FILE* file;
  read_fn read;
  long long offset;
  JOCTET bytes[kChunk];
  // A JPEG is at most 65535 pixels wide, so a row at an eighth of that fits many times over.
  JSAMPLE row[kChunk];
};

// One source per thread, kept for the next page: freeing its buffers after every page had the heap
// given back to the system and taken again each time.
ReaderSource* sourceOfThisThread() {
  thread_local const auto source = std::make_unique<ReaderSource>();
  return source.get();
}

const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<ReaderSource*>(info->src);
  const size_t got = source->read(source->file, source->bytes, source->offset, kChunk);
  if (got == 0) {
    // libjpeg's own answer to a stream that ends early: a warning (damage) and an end marker.
    WARNMS(info, JWRN_JPEG_EOF);
    source->base.next_input_byte = kEndOfImage;
    source->base.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->offset += static_cast<long long>(got);
  source->base.next_input_byte = source->bytes;
  source->base.bytes_in_buffer = got;
  return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    source->fill_input_buffer(info);
  }
  if (count <= 0) return;
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

bool hasSupportedColour(const jpeg_decompress_struct& info) {
  if (info.num_components == 1) return info.jpeg_color_space == JCS_GRAYSCALE;
  return info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
}

// No C++ object with a destructor may live in this frame: libjpeg's errors leave it by longjmp.
int decode(ReaderSource* source, JSAMPLE* row) {
  jpeg_decompress_struct info;
  dobrelant::graphics::JpegErrors errors;
  info.err = errors.install();
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return JPEG_DAMAGED;
  }
  jpeg_create_decompress(&info);
  info.src = &source->base;
  errors.watchSource(&info);
  jpeg_read_header(&info, TRUE);
  if (!hasSupportedColour(info)) {
    jpeg_destroy_decompress(&info);
    return JPEG_COLOUR_UNSUPPORTED;
  }
  if (!dobrelant::graphics::fitsJpegDecodeBudget(info)) {
    jpeg_destroy_decompress(&info);
    return JPEG_OVER_BUDGET;
  }
  info.scale_num = 1;
  info.scale_denom = kSmallestScale;
  info.out_color_space = JCS_GRAYSCALE;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = row;
    jpeg_read_scanlines(&info, &line, 1);
  }
  // Reads on to the end-of-image marker, where bytes left over after the scan are found.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return errors.damageWarnings == 0 ? JPEG_DECODES_CLEANLY : JPEG_DAMAGED;
}

}  // namespace

extern "C" {

int jpeg_decodes_cleanly(FILE* file, read_fn read) {
  if (file == nullptr || read == nullptr) return JPEG_DAMAGED;
  ReaderSource* source = sourceOfThisThread();
  source->base.init_source = initSource;
  source->base.fill_input_buffer = fillInput;
  source->base.skip_input_data = skipInput;
  source->base.resync_to_restart = jpeg_resync_to_restart;
  source->base.term_source = termSource;
  source->file = file;
  source->read = read;
  source->offset = 0;
  source->base.next_input_byte = nullptr;
  source->base.bytes_in_buffer = 0;
  return rememberJpegDecodeVerdict(file, read, decode(source, source->row));
}

int jpeg_buffer_decodes_cleanly(const uint8_t* data, size_t length) {
  if (data == nullptr || length == 0) return JPEG_DAMAGED;
  // A stream over the memory lets the one reader-fed decoder serve both.
  FILE* stream = fmemopen(const_cast<uint8_t*>(data), length, "rb");
  if (stream == nullptr) return JPEG_DAMAGED;
  const int result = jpeg_decodes_cleanly(stream, read_from_file);
  fclose(stream);
  return result;
}

}  // extern "C"
