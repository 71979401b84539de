#pragma once
// What a CameraHelper's session keeps, and the two handlers that the capture screens call. The
// screens hold the handlers, and through them this state, for as long as they live.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "screens/callbacks/CaptureCallbacks.h"
#include "screens/capture/CameraHelper.h"

namespace dobrelant::screens {

// The pages of one session. Its screens may still hand over work after it has ended (a message
// that leaves late), which must not reach the next session on the same helper.
struct SessionPages {
  std::vector<std::string> paths;
  bool ended = false;
};

struct CaptureSessionState {
  std::string LastError;
  std::vector<std::string> ImagePathArray;
  // The running session's pages (the next session's, between two sessions).
  std::shared_ptr<SessionPages> session = std::make_shared<SessionPages>();
};

// Saves an accepted page into the output folder and lists it in `session`; "Cancelled" pages, and
// pages that arrive after the session has ended, are ignored.
void storePage(CaptureSessionState& state, SessionPages& session, const graphics::Image& page,
               const std::string& status);
// Ends `session` once: hands its pages to the host and keeps them as the last capture; the helper
// starts a new list.
void deliverPages(CaptureSessionState& state, SessionPages& session, const StartCaptureCallback& callback);

}  // namespace dobrelant::screens
