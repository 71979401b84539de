#pragma once
#include <cerrno>
#include <string_view>

namespace dobrelant::foundation {

// A file that cannot be opened because no descriptor is left is neither missing nor damaged: a
// failure text that names it must say so, or it blames a healthy file.
inline bool isDescriptorShortage(int error) { return error == EMFILE || error == ENFILE; }

// The reason given then, after the entry's own text.
inline constexpr std::string_view kOutOfFileDescriptors = "the process is out of file descriptors";

}  // namespace dobrelant::foundation
