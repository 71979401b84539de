#pragma once
#include <cstdint>

#include "platform/foundation/RegularFile.h"

namespace dobrelant::native {

// Every input a document names is opened by the platform's one opener of regular files.
using foundation::openRegularFile;
using foundation::openRegularFileForReading;

// Whether `path` names the same file as one of `paths` (the same file by device and inode, so
// another spelling, a symbolic link or a hard link counts too). Missing files match nothing.
bool isOneOfTheFiles(const char* path, const char* const* paths, std::int32_t count);

}  // namespace dobrelant::native
