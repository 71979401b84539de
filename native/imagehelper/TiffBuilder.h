#pragma once
#include <stdint.h>
#include <stdio.h>
#include <tiffio.h>

#ifdef __cplusplus
extern "C" {
#endif

// The size of the message buffer the TIFF helpers write their failure text into.
#define TIFF_BUILDER_MESSAGE_SIZE 1024

// Opens a TIFF for writing; null with the reason in `message` when it cannot be created.
TIFF* open_tiff(const char* output_path, char* message);
// Decodes one JPEG (read from its start) and appends it as a JPEG-compressed page: grey as grey,
// anything else as colour (a page stored in CMYK or YCCK inks is turned into RGB). 1 when the
// page's directory was written; -1 for a file that is not a JPEG, is larger than 200 megapixels,
// or cannot be decoded whole (reason in `message`); otherwise the TIFF library's failed write result.
int appent_jpeg_image(TIFF* tif, FILE* jpeg, int quality, char* message, float x_resolution, float y_resolution);
void close_tiff(TIFF* tif);
// Packs pixels (1 byte grey, or 3+ bytes RGB-first) into rows of width / 8 bytes, MSB first,
// a bit set where the luminance is 127 or more. The caller frees the result.
uint8_t* convertArgbToBilevel(const uint8_t* pixels, int bytes_per_pixel, int width, int height);

#ifdef __cplusplus
}
#endif
