#pragma once
#include <stddef.h>
#include <stdint.h>

#include "native/pdf/input_readers.h"

#ifdef __cplusplus
extern "C" {
#endif

#define JFIF_START_SEGMENT_LENGTH 18

typedef struct jpeg_header {
  int state;                  // 2 once a JFIF start segment was found
  int extension_code;         // the byte after "JFXX\0" of an extension segment
  uint8_t* start_segment;     // FF E0, length, "JFIF\0", version, density, thumbnail size
  uint8_t* frame_segment;     // FF, frame code, then the segment from its length field on
  size_t frame_segment_length;
} jpeg_header;

typedef struct jfif_fileinfo {
  int32_t major_version;
  int32_t minor_version;
  int32_t width;
  int32_t height;
  int32_t components;
  int32_t density_unit;  // 0..3; larger values are reported as 3
  int32_t x_density;
  int32_t y_density;
  int32_t thumbnail_width;
  int32_t thumbnail_height;
  int32_t extension_code;
  int32_t status;
} jfif_fileinfo;

int ReadJPEGHeader(jpeg_header* header, FILE* file, read_fn read);
int SetJPEGAttributesToInfoStruct(const jpeg_header* header, jfif_fileinfo* info);
int read_jfif_fileinfo(FILE* file, read_fn read, jfif_fileinfo* info);
int CanBeJPEGBuffer(const uint8_t* bytes, size_t length);
int READ_JFIF_INTEGER(const uint8_t* bytes);
jpeg_header* AllocateJPEGHeaderStructure(void);
void FreeJPEGHeaderStructure(jpeg_header* header);
int GetExtensionCode(const uint8_t* identifier);

#ifdef __cplusplus
}
#endif
