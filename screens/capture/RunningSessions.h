#pragma once
// The sessions started over each host controller. A session runs from its start until its end is
// under way; a start over a controller where one runs is refused, so that a host's second tap on
// its start button cannot queue a second session behind the first. Main thread only.
#include <memory>

#include "platform/ui/ViewController.h"
#include "screens/capture/CaptureSessionState.h"

namespace dobrelant::screens {

// A session whose screen is to be shown over `sender` (at once, or once the screens it still
// shows have gone).
void noteSessionStarted(const std::shared_ptr<ui::ViewController>& sender,
                        const std::shared_ptr<ui::ViewController>& screen, const std::shared_ptr<SessionPages>& pages);

// True while a session started over `sender` runs: its screen waits to be shown or is shown, and
// neither the user nor the host has ended the session.
bool sessionRunsOver(const ui::ViewController& sender);
// True while any session runs, over whichever controller.
bool anySessionRuns();

}  // namespace dobrelant::screens
