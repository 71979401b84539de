#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "platform/foundation/PlatformError.h"

namespace dobrelant::foundation {

// The bytes of a file, or why there are none.
using FileBytes = std::variant<std::vector<std::uint8_t>, PlatformError>;

// Reads the whole of a regular file (a link is followed) of at most `limit` bytes. Model files are
// named by a resource folder that anyone may have put a FIFO, a device or a link to one in: a FIFO
// would block the open or the read for ever, and a device such as /dev/zero never ends, so the open
// never waits, anything but a regular file is refused before a byte is read, and no more than
// `limit` bytes are ever read even from a file that grows meanwhile.
//
// A failure is a PlatformError in the domain "POSIX" with the errno as code: EISDIR for a folder,
// EINVAL for any other file that is not regular, EFBIG for more than `limit` bytes, or the system's
// own reason for a failed open or read (ENOMEM when the memory for the bytes cannot be had; no
// exception leaves). Its description is the reason alone, for the caller to phrase. The file is
// read into one buffer of the size it has when opened, so the memory used is the file's size.
// Safe on any thread.
FileBytes readRegularFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace dobrelant::foundation
