#pragma once
#include <cstdint>
#include <string>

namespace dobrelant::screens {

// What the camera screen's finishing control shows after `pages` added pages: "Images not
// captured", or "Completed 1 image capture", "Completed 3 images capture" and so on.
std::string finishingMessage(std::int64_t pages);

}  // namespace dobrelant::screens
