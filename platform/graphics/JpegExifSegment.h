#pragma once
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace dobrelant::graphics {

// Has the header read that follows keep only the first APP1 segment that holds EXIF data (it begins
// "Exif\0\0"), in libjpeg's list of saved markers, and step over every other APP1 segment unread.
// libjpeg's own saving keeps every segment asked for, and a file may carry gigabytes of them in
// front of a small picture; the orientation needs the one segment. Call after the decompressor is
// created and its source set.
void keepFirstExifSegment(j_decompress_ptr info);

}  // namespace dobrelant::graphics
