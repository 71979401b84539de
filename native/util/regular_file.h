#pragma once
#include <cstdint>
#include <cstdio>

namespace dobrelant::native {

// Opens `path` for reading only when it names a regular file (links followed). The open never
// waits: a FIFO or a device named as an input would otherwise block the caller until some other
// process writes to it. A descriptor, or -1 with errno set for anything else.
int openRegularFile(const char* path);
// The same as a binary stream; null, with errno set, where openRegularFile gives -1.
FILE* openRegularFileForReading(const char* path);

// Whether `path` names the same file as one of `paths` (the same file by device and inode, so
// another spelling, a symbolic link or a hard link counts too). Missing files match nothing.
bool isOneOfTheFiles(const char* path, const char* const* paths, std::int32_t count);

}  // namespace dobrelant::native
