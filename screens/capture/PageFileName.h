#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace dobrelant::screens {

// Claims a new page file in `folder` for a page accepted at `seconds` since 1970 by creating it,
// empty, only if no file of that name exists: "<seconds>.JPEG", else "<seconds>_2.JPEG",
// "<seconds>_3.JPEG" and so on. The '_' sorts after the '.' of the first name and before the next
// second's names, so names still sort in the order the pages were accepted. Creating exclusively
// makes the claim safe against other writers in the same folder, and no existing file is ever
// touched. Nothing when the folder cannot take a file.
std::optional<std::filesystem::path> claimPageFile(const std::filesystem::path& folder, std::int64_t seconds);

}  // namespace dobrelant::screens
