#pragma once
#include <stddef.h>

#include "native/pdf/pdf_document.h"

#ifdef __cplusplus
extern "C" {
#endif

// The XMP packet, rebuilt in one process-wide buffer on every call. The text stays valid until
// the next call; the writer holds the packet lock while it builds and copies it.
const char* get_metadata(size_t* length);
// The zlib-compressed sRGB IEC61966-2.1 profile for colour pages.
const unsigned char* get_iccprofile(size_t* length);
// The zlib-compressed RGB monitor profile of the output intent (an RGB profile, whatever the
// name says: it serves the pages that carry no profile of their own).
const unsigned char* get_greyprofile(size_t* length);

int write_colour_space(i2pdf_doc* doc);
int write_output_intent(i2pdf_doc* doc);
int write_info(i2pdf_doc* doc);
int write_metadata_stream(i2pdf_doc* doc);

#ifdef __cplusplus
}
#endif
