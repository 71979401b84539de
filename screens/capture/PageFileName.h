#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace dobrelant::screens {

// Claims a new page file in `folder` for a page accepted at `seconds` since 1970 by creating it,
// empty, only if no file of that name exists: "<seconds>.JPEG", else "<seconds>_2.JPEG",
// "<seconds>_3.JPEG" and so on. The '_' sorts after the '.' of the first name and before the next
// second's names, so a sort by name keeps the acceptance order for up to nine pages of one second;
// from the tenth on it does not ("_10" sorts before "_2"), so the order of a session's pages is the
// order of the list the host receives, not of the names. Creating exclusively makes the claim safe
// against other writers in the same folder, and no existing file is ever touched. Nothing when the
// folder cannot take a file.
std::optional<std::filesystem::path> claimPageFile(const std::filesystem::path& folder, std::int64_t seconds);

}  // namespace dobrelant::screens
