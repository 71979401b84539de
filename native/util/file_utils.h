#pragma once
#include <stddef.h>
#include <stdio.h>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

// Plain file and folder helpers over the system calls. Paths are NUL-terminated UTF-8; truth
// values are 1 and 0. Texts returned by the path helpers belong to the caller (free()).

FILE* file_open(const char* path, const char* mode);
int file_close(FILE* stream);
long file_read_into_buffer(FILE* stream, void* buffer, size_t length);
long file_write_from_buffer(FILE* stream, const void* data, size_t length);
long long file_copy_data(FILE* source, FILE* destination);
int file_seek(FILE* stream, long offset, int whence);
long file_tell_position(FILE* stream);

int is_valid_directory(const char* path);
// True when a file can be created, written, synced, read back and deleted in the folder: the
// only honest answer to "can we work here", since permission bits alone lie about ACLs, read-only
// mounts and full disks.
int directory_can_rwd(const char* folder);
int directory_is_empty(const char* folder);
int rename_folder(const char* old_path, const char* new_path);
int create_directory(const char* path);
int rename_file(const char* old_path, const char* new_path);

char* join_pathname(const char* first, const char* second, char separator);
char* join_pathname_two(const char* first, const char* second, const char* third, char separator);

int copy_file(const char* source, const char* destination, int overwrite);
int delete_file(const char* path);
long long get_disk_file_size(const char* path);
int remove_files_in_directory(const char* folder);
int remove_directory(const char* folder);
char* get_filename_from_pathname(const char* path);

#ifdef __cplusplus
}
#endif

DOBRELANT_PUBLIC_END
