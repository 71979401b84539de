#pragma once
#include <optional>
#include <string_view>

#include "platform/capture/VirtualCamera.h"

namespace demo {

// A camera scene of a desk on which, after the first second, a card with the QR code of `text`
// comes into view. Nothing when the code cannot be made.
std::optional<dobrelant::capture::VirtualCamera::Scene> codeOnDesk(std::string_view text);

}  // namespace demo
