#include "platform/graphics/JpegExifSegment.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace dobrelant::graphics {
namespace {

constexpr JOCTET kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// Both of the layer's sources answer every fill (an early end with a warning and an end-of-image
// marker), so a read never suspends; a source that does is taken as the end of the header.
bool ensureBytes(j_decompress_ptr info) {
  return info->src->bytes_in_buffer > 0 || info->src->fill_input_buffer(info);
}

bool readBytes(j_decompress_ptr info, JOCTET* target, std::size_t count) {
  while (count > 0) {
    if (!ensureBytes(info)) return false;
    const std::size_t taken = std::min(count, info->src->bytes_in_buffer);
    std::memcpy(target, info->src->next_input_byte, taken);
    info->src->next_input_byte += taken;
    info->src->bytes_in_buffer -= taken;
    target += taken;
    count -= taken;
  }
  return true;
}

bool holdsExif(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) return true;
  }
  return false;
}

// Saves the EXIF segment of `length` bytes, whose first bytes `header` holds and whose rest is read
// now, at the end of libjpeg's saved markers: in the picture's memory pool, as libjpeg's own saving
// does, so that it lives and goes as they do.
bool saveExifSegment(j_decompress_ptr info, const JOCTET* header, std::size_t length) {
  auto* marker = static_cast<jpeg_saved_marker_ptr>(info->mem->alloc_large(
      reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, sizeof(jpeg_marker_struct) + length));
  marker->next = nullptr;
  marker->marker = JPEG_APP0 + 1;
  marker->original_length = static_cast<unsigned int>(length);
  marker->data_length = static_cast<unsigned int>(length);
  marker->data = reinterpret_cast<JOCTET*>(marker + 1);
  std::memcpy(marker->data, header, sizeof kExifHeader);
  if (!readBytes(info, marker->data + sizeof kExifHeader, length - sizeof kExifHeader)) return false;
  jpeg_saved_marker_ptr* end = &info->marker_list;
  while (*end != nullptr) end = &(*end)->next;
  *end = marker;
  return true;
}

boolean readApp1(j_decompress_ptr info) {
  JOCTET lengthBytes[2];
  if (!readBytes(info, lengthBytes, sizeof lengthBytes)) return FALSE;
  const long length = (long{lengthBytes[0]} << 8 | lengthBytes[1]) - 2;
  long unread = length;
  if (!holdsExif(*info) && length >= static_cast<long>(sizeof kExifHeader)) {
    JOCTET header[sizeof kExifHeader];
    if (!readBytes(info, header, sizeof header)) return FALSE;
    if (std::memcmp(header, kExifHeader, sizeof header) == 0) {
      return saveExifSegment(info, header, static_cast<std::size_t>(length)) ? TRUE : FALSE;
    }
    unread -= static_cast<long>(sizeof header);
  }
  // A length below its own two bytes leaves the search for the next marker where it stands.
  if (unread > 0) info->src->skip_input_data(info, unread);
  return TRUE;
}

}  // namespace

void keepFirstExifSegment(j_decompress_ptr info) { jpeg_set_marker_processor(info, JPEG_APP0 + 1, readApp1); }

}  // namespace dobrelant::graphics
