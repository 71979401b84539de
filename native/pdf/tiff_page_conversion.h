#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// TIFF inputs are opened only when they are regular files, and without waiting (a FIFO put in a
// page's place must not block the document).

// Re-encodes a multi-strip CCITT Group 4 page as a one-strip TIFF file (FillOrder 2) at
// output_path. Pages count from 1. 0, or 10003 (a file cannot be opened), 10007 (the page cannot be
// selected or its strips read), 10001 (the output cannot be written: a full disk, say).
int merge_bitonal_strips(const char* tiff_path, int page, const char* output_path);
// The same for the TIFF open as `tiff_fd` into the empty file open for reading and writing as
// `output_fd`, both of which it takes over and closes.
int merge_bitonal_strips_from(int tiff_fd, int page, int output_fd);

// Rebuilds a JPEG-compressed (compression 7) TIFF page into one self-contained JPEG stream
// without decoding it: the strips become restart intervals of one scan. 0 with the stream, or
// 10003, 10015, 10002 with nothing. Release the stream with free_jpeg7.
int read_jpeg7(const char* tiff_path, int page, uint8_t** buffer, size_t* length);
// The same for the TIFF open as `tiff_fd`, which it takes over and closes.
int read_jpeg7_from(int tiff_fd, int page, uint8_t** buffer, size_t* length);
void free_jpeg7(uint8_t* buffer);

#ifdef __cplusplus
}
#endif
