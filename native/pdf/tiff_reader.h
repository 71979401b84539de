#pragma once
#include <stddef.h>
#include <stdint.h>

#include "native/pdf/input_readers.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TIFF_INFO_ERR_NOMEM (-1001)
#define TIFF_INFO_ERR_HEADER (-1002)
#define TIFF_INFO_ERR_NO_LENGTH (-1003)
#define TIFF_INFO_ERR_BYTE_ORDER (-1004)

// One 12-byte directory entry in host order. Values of at most 4 bytes sit in `value`,
// left-justified; larger ones live in the directory's value buffer at `data_offset`.
typedef struct tiff_entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  union {
    uint8_t bytes[4];
    uint16_t shorts[2];
    uint32_t word;
  } value;
  uint32_t data_offset;
} tiff_entry;

typedef struct tiff_header {
  int entry_count;
  tiff_entry* entries;
  size_t values_size;
  uint8_t* values;
} tiff_header;

typedef struct tiff_fileinfo {
  uint32_t width;
  uint32_t height;
  uint32_t bits_per_sample;
  uint32_t photometric;
  int32_t x_resolution;
  int32_t y_resolution;
  uint32_t resolution_unit;
  uint32_t* strip_offsets;
  uint32_t rows_per_strip;
  uint32_t* strip_byte_counts;
  uint32_t fill_order;
  uint32_t orientation;
  uint32_t compression;
  uint32_t number_of_strips;
  uint32_t jpeg_interchange_format;
  uint32_t jpeg_interchange_format_length;
} tiff_fileinfo;

// Byte size of one value of a TIFF field type; 0 for types TIFF 6.0 does not define.
size_t tiff_type_size(uint16_t type);

int seek_tiff_ifd(int page, int* byte_order, int* swap, long long* ifd_offset, FILE* file, read_fn read);
int ReadTIFFHeader(tiff_header* directory, int page, FILE* file, read_fn read);
int read_tiff_fileinfo(FILE* file, read_fn read, int page, tiff_fileinfo* info);
// Frees the strip arrays of a description filled by read_tiff_fileinfo.
void free_tiff_fileinfo(tiff_fileinfo* info);
int get_tiff_count(FILE* file, read_fn read);
tiff_header* AllocateTIFFHeaderStructure(void);
void FreeTIFFHeaderStructure(tiff_header* directory);

#ifdef __cplusplus
}
#endif
