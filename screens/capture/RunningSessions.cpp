#include "screens/capture/RunningSessions.h"

#include <algorithm>
#include <vector>

#include "screens/camera/CaptureImageController.h"
#include "screens/review/CropImageController.h"

namespace dobrelant::screens {
namespace {

struct StartedSession {
  std::weak_ptr<ui::ViewController> sender;
  std::weak_ptr<ui::ViewController> screen;
  std::weak_ptr<SessionPages> pages;
};

std::vector<StartedSession>& startedSessions() {
  static std::vector<StartedSession> sessions;
  return sessions;
}

bool userFinishedOn(const ui::ViewController& screen) {
  if (const auto* camera = dynamic_cast<const CaptureImageController*>(&screen)) return camera->finishesSession();
  if (const auto* review = dynamic_cast<const CropImageController*>(&screen)) return review->finishesSession();
  return false;
}

// The end is under way once the pages have gone to the host, the host takes the session's screen
// away, or the user has finished on one of its screens (its last message may still show). Screens
// on top of it come and go within the session (a review screen leaves for the next page).
bool endUnderWay(const SessionPages& pages, const ui::ViewController& screen) {
  if (pages.ended || screen.isBeingDismissed()) return true;
  for (const ui::ViewController* shown = &screen; shown; shown = shown->presentedViewController().get()) {
    if (userFinishedOn(*shown)) return true;
  }
  return false;
}

// Once a session has stopped running it never runs again.
bool runs(const StartedSession& started) {
  const auto screen = started.screen.lock();
  const auto pages = started.pages.lock();
  if (!started.sender.lock() || !screen || !pages) return false;
  // A screen loads its view when it is presented: one that did and is no longer presented has
  // gone, whatever became of its session.
  if (screen->isViewLoaded() && !screen->presentingViewController()) return false;
  return !endUnderWay(*pages, *screen);
}

// The sessions that run now; the others are forgotten.
const std::vector<StartedSession>& runningSessions() {
  auto& sessions = startedSessions();
  std::erase_if(sessions, [](const StartedSession& started) { return !runs(started); });
  return sessions;
}

}  // namespace

void noteSessionStarted(const std::shared_ptr<ui::ViewController>& sender,
                        const std::shared_ptr<ui::ViewController>& screen, const std::shared_ptr<SessionPages>& pages) {
  startedSessions().push_back({sender, screen, pages});
}

bool sessionRunsOver(const ui::ViewController& sender) {
  const auto& sessions = runningSessions();
  return std::any_of(sessions.begin(), sessions.end(),
                     [&](const StartedSession& started) { return started.sender.lock().get() == &sender; });
}

bool anySessionRuns() { return !runningSessions().empty(); }

}  // namespace dobrelant::screens
