#pragma once
#include <stdint.h>
#include <stdio.h>

#include "native/pdf/input_readers.h"

#ifdef __cplusplus
extern "C" {
#endif

#define JPEG_DECODES_CLEANLY 0
#define JPEG_DAMAGED 1
#define JPEG_COLOUR_UNSUPPORTED 2
#define JPEG_SIZE_UNPROVEN 3

// Decodes the JPEG stream of `file` (read through `read` from offset 0) from its start to its
// end-of-image marker and throws the pixels away: JPEG_DECODES_CLEANLY when every row decodes
// without a warning of damaged data; JPEG_DAMAGED for data libjpeg cannot decode or warns about;
// JPEG_COLOUR_UNSUPPORTED for components other than one grey or three colour ones (CMYK, YCCK);
// JPEG_SIZE_UNPROVEN, before anything is decoded, for a picture in several scans whose coefficients
// libjpeg would take more memory for than the scans' data can justify (graphics'
// mayHoldJpegCoefficients).
// The decode runs at an eighth of the size and in grey: all entropy-coded data is still read,
// which is what proves it, while almost none of the pixel work is done.
int jpeg_decodes_cleanly(FILE* file, read_fn read);
// The same check for a stream held in memory.
int jpeg_buffer_decodes_cleanly(const uint8_t* data, size_t length);

#ifdef __cplusplus
}
#endif
