#pragma once
#include <string_view>

namespace dobrelant::foundation {

// The system's file calls take NUL-terminated texts, so a path text that holds a NUL byte would
// reach them cut at the NUL and name another, shorter path. Every entry that takes a path as text
// asks this first and refuses such a path with its usual failure.
bool holdsNulByte(std::string_view path);

// The reason given for such a refusal where the entry has no text of its own for it.
inline constexpr std::string_view kPathHoldsNulByte = "path contains a NUL byte";

}  // namespace dobrelant::foundation
