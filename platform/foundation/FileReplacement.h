#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace dobrelant::foundation {

// Replaces the file at `path` with `bytes` as a whole: the bytes go to a fresh temporary file in
// the same folder, which is flushed and then renamed over the path. A failure at any step removes
// the temporary file and leaves whatever was at the path untouched. Answers nullopt on success,
// else the system's description of what failed.
std::optional<std::string> writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dobrelant::foundation
