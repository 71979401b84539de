#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dobrelant::screens {

inline constexpr std::string_view kCroppingDisabledMessage = "DocumentCropping is disabled.";
inline constexpr std::string_view kUnableToCropMessage = "Unable to crop image";

// The count messages of the review screen for a session that has `capturedPages` pages added so
// far; the page on screen is number capturedPages + 1.
std::string pageLimitMessage(std::int64_t capturedPages);
std::string pageAddedMessage(std::int64_t capturedPages);
std::string sessionFinishedMessage(std::int64_t capturedPages);

}  // namespace dobrelant::screens
