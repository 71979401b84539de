#include "platform/graphics/JpegPadding.h"

#include <jerror.h>

namespace dobrelant::graphics {
namespace {

// The entropy decoder fills its 64-bit bit buffer ahead of need, so it takes up to 8 bytes of any
// padding before it meets the marker; the last byte of real data may end in zero bits too.
constexpr std::size_t kDecoderReadAhead = 16;

bool isDamagedDataCode(int msgCode) {
  switch (msgCode) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
      return true;
    default:
      return false;
  }
}

// Moves `at` back over the bytes equal to `value` just before it, no further than `begin`, and
// answers how many there were.
std::size_t stepBackOver(const JOCTET*& at, const JOCTET* begin, JOCTET value) {
  const JOCTET* const from = at;
  while (at > begin && at[-1] == value) --at;
  return static_cast<std::size_t>(from - at);
}

}  // namespace

void JpegPaddingWatch::watch(j_decompress_ptr info) {
  info->client_data = this;
  fill_ = info->src->fill_input_buffer;
  info->src->fill_input_buffer = fillWatched;
  // A source over memory hands its bytes over before the first fill.
  buffer_ = info->src->next_input_byte;
}

boolean JpegPaddingWatch::fillWatched(j_decompress_ptr info) {
  auto* self = static_cast<JpegPaddingWatch*>(info->client_data);
  // libjpeg may hold its reading position in locals while it fills, but the position and the count
  // it last stored still add up to the end of the bytes handed over, all of which it has passed.
  if (self->buffer_ != nullptr) self->passed(self->buffer_, info->src->next_input_byte + info->src->bytes_in_buffer);
  const boolean filled = self->fill_(info);
  self->buffer_ = info->src->next_input_byte;
  return filled;
}

void JpegPaddingWatch::passed(const JOCTET* begin, const JOCTET* end) {
  const JOCTET* at = end;
  const std::size_t markerBytes = stepBackOver(at, begin, 0xFF);
  if (at == begin) {
    trailingMarkerBytes_ += markerBytes;
    return;
  }
  std::size_t zeros = stepBackOver(at, begin, 0);
  if (at == begin && trailingMarkerBytes_ == 0) zeros += trailingZeros_;
  trailingMarkerBytes_ = markerBytes;
  trailingZeros_ = zeros;
}

bool JpegPaddingWatch::skippedOnlyPadding(j_decompress_ptr info, long skipped) const {
  // libjpeg stores its position after each byte it skips, and not again before it warns: the
  // position is just past the last skipped byte, unless a fill came after it, which leaves the
  // position at the start of the new bytes and the skipped ones at the end of those passed before.
  const JOCTET* at = info->src->next_input_byte;
  std::size_t zeros = 0;
  if (at == buffer_) {
    zeros = trailingZeros_;
  } else {
    zeros = stepBackOver(at, buffer_, 0);
    if (at == buffer_ && trailingMarkerBytes_ == 0) zeros += trailingZeros_;
  }
  const auto count = static_cast<std::size_t>(skipped);
  return skipped > 0 && zeros >= count && zeros - count <= kDecoderReadAhead;
}

bool isDamageWarning(j_common_ptr info) {
  if (!isDamagedDataCode(info->err->msg_code)) return false;
  if (!info->is_decompressor || info->err->msg_code != JWRN_EXTRANEOUS_DATA) return true;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  // Before the first scan the skipped bytes lie between header segments and hold no picture data.
  if (decompress->input_scan_number == 0) return false;
  const auto* watch = static_cast<const JpegPaddingWatch*>(info->client_data);
  const bool beforeEnd = info->err->msg_parm.i[1] == JPEG_EOI;
  return !(beforeEnd && watch != nullptr && watch->skippedOnlyPadding(decompress, info->err->msg_parm.i[0]));
}

}  // namespace dobrelant::graphics
