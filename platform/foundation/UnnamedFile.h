#pragma once
#include <filesystem>
#include <string_view>

namespace dobrelant::foundation {

// A new, empty file with no name in the folder open as `folder` (an O_PATH descriptor will do), for
// reading and writing, closed on exec: a crash or kill while it is written leaves nothing behind.
// The mode goes through the umask as for any new file. -1 with errno set; EOPNOTSUPP where the
// filesystem cannot make a file without a name. Safe on any thread.
int openUnnamedFile(int folder);

// A scratch file in `folder`, which goes when its descriptor is closed: unnamed where the
// filesystem allows, else made under a name that starts with `namePrefix` and that nobody can
// predict or plant beforehand, and unlinked at once. -1 with errno set. Safe on any thread.
int openScratchFile(const std::filesystem::path& folder, std::string_view namePrefix);

}  // namespace dobrelant::foundation
