#pragma once
#include <stdio.h>

#include "native/pdf/jpeg_decode_check.h"

#ifdef __cplusplus
extern "C" {
#endif

// The check of jpeg_decode_check.h on `file` read through `read`, made now and remembered as this
// thread's last verdict about this very file (the same file, size, write and change times, through
// the same reader).
int jpeg_decode_check_remembered(FILE* file, read_fn read);

// The verdict of jpeg_decode_check.h on `file` read through `read`: the one remembered last on this
// thread when it was about this very file, or else a check made now. A caller that words why a
// page was refused asks here, so that a page refused by a remembered check is decoded once.
int jpeg_decode_verdict(FILE* file, read_fn read);

#ifdef __cplusplus
}
#endif
