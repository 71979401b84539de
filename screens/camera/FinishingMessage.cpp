/*
 * Builds the finishing control's text from a page count; zero or negative counts mean nothing was
 * captured.
 */
#include "screens/camera/FinishingMessage.h"

namespace dobrelant::screens {

std::string finishingMessage(std::int64_t pages) {
  if (pages <= 0) return "Images not captured";
  return "Completed " + std::to_string(pages) + (pages == 1 ? " image" : " images") + " capture";
}

}  // namespace dobrelant::screens
