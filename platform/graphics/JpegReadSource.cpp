/*
 * Feeds libjpeg compressed bytes read from a file in chunks of up to kChunk through a ReadFileAt,
 * at an offset the source keeps itself, so the FILE's own stream position plays no part. A fill
 * that gets no bytes warns of an early end and hands over a two-byte end-of-image marker, so the
 * decode ends instead of suspending; skip refills through the decompressor's current fill hook
 * until the count lies within the buffer.
 */
#include "platform/graphics/JpegReadSource.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <jerror.h>

namespace dobrelant::graphics {
namespace {

const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

void nothing(j_decompress_ptr) {}

}  // namespace

std::size_t readPlainFileAt(std::FILE* file, void* buffer, long long offset, std::size_t length) {
  const int descriptor = file != nullptr ? ::fileno(file) : -1;
  if (descriptor < 0 || offset < 0) return 0;
  for (;;) {
    const ssize_t got = ::pread(descriptor, buffer, length, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    // A read interrupted by a signal is retried; any other failure reads as the end of the file.
    if (errno != EINTR) return 0;
  }
}

JpegReadSource::JpegReadSource(std::FILE* file, ReadFileAt read) : file_(file), read_(read) {
  static_assert(offsetof(JpegReadSource, manager_) == 0);
  manager_.init_source = nothing;
  manager_.fill_input_buffer = fill;
  manager_.skip_input_data = skip;
  manager_.resync_to_restart = jpeg_resync_to_restart;
  manager_.term_source = nothing;
}

boolean JpegReadSource::fill(j_decompress_ptr info) {
  auto* self = reinterpret_cast<JpegReadSource*>(info->src);
  const std::size_t got = self->read_(self->file_, self->bytes_, self->offset_, kChunk);
  if (got == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    // The offset stays where it was, so each later fill that gets no bytes warns again and serves
    // the marker again.
    self->manager_.next_input_byte = kEndOfImage;
    self->manager_.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  self->offset_ += static_cast<long long>(got);
  self->manager_.next_input_byte = self->bytes_;
  self->manager_.bytes_in_buffer = got;
  return TRUE;
}

void JpegReadSource::skip(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    // Through the source as the decompressor holds it, so that a watch set on it sees every fill.
    source->fill_input_buffer(info);
  }
  if (count <= 0) return;
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

}  // namespace dobrelant::graphics
