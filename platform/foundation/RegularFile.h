#pragma once
#include <cstdio>

namespace dobrelant::foundation {

// Opens `path` for reading only when it names a regular file (a link is followed). Every reader of
// a file that a caller names opens it here: a FIFO would block the open, or a later read, until
// some other process writes to it, and a device such as /dev/zero never ends. So the path is
// looked at first and a device is never opened, the open never waits and is closed on exec, and
// what was opened is looked at again, which catches a file swapped in between.
//
// A descriptor, or -1 with errno set: EISDIR for a folder, EINVAL for any other file that is not
// regular (and for a null path), or the system's own reason, such as ENOENT for a missing path.
// Safe on any thread.
int openRegularFile(const char* path);
// The same as a binary stream; null, with errno set, where openRegularFile gives -1.
std::FILE* openRegularFileForReading(const char* path);

}  // namespace dobrelant::foundation
