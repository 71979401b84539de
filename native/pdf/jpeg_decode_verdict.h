#pragma once
#include <stdio.h>

#include "native/pdf/input_readers.h"

#ifdef __cplusplus
extern "C" {
#endif

// The verdict of jpeg_decode_check.h on `file` read through `read`: the one that check gave last
// on this thread when it was about this very file (the same file, size, write and change times,
// through the same reader), or else a check made now. A caller that words why a page was refused
// asks here, so that a refused page is decoded once.
int jpeg_decode_verdict(FILE* file, read_fn read);

#ifdef __cplusplus
}

// Remembers `verdict` as the check's last verdict on this thread, about `file` read through `read`,
// and gives it back.
int rememberJpegDecodeVerdict(FILE* file, read_fn read, int verdict);
#endif
