#pragma once
#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Input files are read only through these callbacks, so that files whose first bytes are stored
// bit-inverted come back as the plain data every reader expects.
#define PF_HEADER_LENGTH 60

typedef size_t (*read_fn)(FILE* file, void* buffer, long long offset, size_t length);
typedef int (*seek_fn)(FILE* file, long long offset, int whence);

size_t read_from_file(FILE* file, void* buffer, long long offset, size_t length);
size_t read_from_pfscrambled_file(FILE* file, void* buffer, long long offset, size_t length);
int read_file_seek(FILE* file, long long offset, int whence);

#ifdef __cplusplus
}
#endif
