#pragma once
// What a CameraHelper's session keeps, and the two handlers that the capture screens call. The
// screens hold the handlers, and through them this state, for as long as they live.
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "screens/callbacks/CaptureCallbacks.h"
#include "screens/capture/CameraHelper.h"

namespace dobrelant::screens {

struct CaptureSessionState {
  std::string LastError;
  std::vector<std::string> ImagePathArray;
  std::vector<std::string> Images;  // the pages saved in the running session
};

// Saves an accepted page into the output folder and lists it; "Cancelled" pages are ignored.
void storePage(CaptureSessionState& state, const graphics::Image& page, const std::string& status);
// Hands the session's pages to the host, keeps them as the last capture and starts a new list.
void deliverPages(CaptureSessionState& state, const StartCaptureCallback& callback);

}  // namespace dobrelant::screens
