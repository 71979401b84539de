#pragma once
#include <stdio.h>

#include "native/pdf/input_readers.h"

#ifdef __cplusplus
extern "C" {
#endif

// Walks the JPEG stream of `file` (read through `read` from offset 0) marker by marker: 1 when it
// starts with SOI, has a frame header and at least one scan, every segment's length stays inside
// the file (zero bytes between segments are passed over as padding), and the walk reaches the
// end-of-image marker; 0 for a stream that is cut short, has no image data, or whose segments do
// not chain. Nothing is decoded.
int jpeg_stream_is_complete(FILE* file, read_fn read);

#ifdef __cplusplus
}
#endif
