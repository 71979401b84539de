// How a review screen ends: add the page and go on, finish on it, or retake it. The page is handed
// over before any count message is formed, so that the count and the messages name saved pages
// only: a page its handler could not keep is announced as such and not counted.
#include "screens/callbacks/PageKeeping.h"
#include "services/core/Config.h"
#include "screens/review/CapturedPageCount.h"
#include "screens/review/CropImageController.h"
#include "screens/review/ReviewMessages.h"
#include "screens/toast/Toast.h"

namespace dobrelant::screens {

std::int64_t capturedPageCount = 0;

namespace {

using services::Config;

void callIfSet(const std::function<void()>& callback) {
  if (callback) callback();
}

}  // namespace

std::optional<graphics::Image> CropImageController::pageToHandOver() const {
  if (const auto shown = imageView.lock(); shown && shown->image()) return shown->image();
  return Image;
}

std::optional<std::string> CropImageController::handOverPage() {
  const auto page = pageToHandOver();
  if (!page || !addImageCallback) return std::nullopt;
  return pageNotKeptDuring([&] { addImageCallback(*page, std::string(kPageStatusSuccess)); });
}

bool CropImageController::chooseEnding() {
  // A touch cannot come twice (the buttons stop answering at the first), but a host that sends the
  // actions by name can, and Back keeps answering while the ending's message shows: whatever came
  // first decides, so that no page is handed over twice and nothing starts past the session's end.
  if (endingChosen_) return false;
  endingChosen_ = true;
  setButtonsEnabled(false);
  return true;
}

void CropImageController::ActionAdd(ui::Control&) {
  if (!chooseEnding()) return;
  const std::int64_t maxPage = Config::CaptureSupport::MaxPage();
  const bool reachesLimit = maxPage != 0 && capturedPageCount + 1 >= maxPage;
  if (const auto notKept = handOverPage()) {
    // Not counted, so the limit is not reached either: the user hears why and takes it again.
    show_toast(*this, *notKept, whenMessageGone(&CropImageController::leave));
    callIfSet(startAgainCallback);
    return;
  }
  if (reachesLimit) {
    finishesSession_ = true;
    show_toast(*this, pageLimitMessage(capturedPageCount), whenMessageGone(&CropImageController::finishCapture));
    return;
  }
  if (Config::CaptureSupport::ShowCaptureCountAndLimit()) {
    show_toast(*this, pageAddedMessage(capturedPageCount), whenMessageGone(&CropImageController::leave));
  } else {
    dismiss(true);
  }
  ++capturedPageCount;
  callIfSet(startAgainCallback);
}

void CropImageController::ActionSave(ui::Control&) {
  if (!chooseEnding()) return;
  finishesSession_ = true;
  if (const auto notKept = handOverPage()) {
    // The session ends as the user asked, without this page; the user hears why.
    show_toast(*this, *notKept, whenMessageGone(&CropImageController::finishCapture));
  } else if (Config::CaptureSupport::ShowCaptureCountAndLimit()) {
    show_toast(*this, sessionFinishedMessage(capturedPageCount), whenMessageGone(&CropImageController::finishCapture));
  } else {
    finishCapture();
  }
}

void CropImageController::ActionRetry(ui::Control&) { restartCapture(); }

void CropImageController::backButtonTap(ui::Control&) { restartCapture(); }

void CropImageController::finishCapture() {
  capturedPageCount = 0;
  // Asked twice, as the base class and as the screen itself; the platform ignores the second
  // request while the first is under way, so the presenter stays on screen and leaves by itself.
  ViewController::dismiss(false);
  dismiss(false);
  endSession();
}

void CropImageController::endSession() {
  if (sessionEnded_) return;
  sessionEnded_ = true;
  callIfSet(completedCallBack);
}

void CropImageController::leave() { dismiss(false); }

ToastCompletion CropImageController::whenMessageGone(void (CropImageController::*step)()) {
  const auto self = std::static_pointer_cast<CropImageController>(shared_from_this());
  return [self, step](bool) {
    // The host took the screens away while the message showed: the session ended then, and what
    // was to follow the message would reach into the next session's count.
    if (!self->takenAway_) ((*self).*step)();
  };
}

void CropImageController::restartCapture() {
  if (!chooseEnding()) return;
  dismiss(false);
  callIfSet(startAgainCallback);
}

void CropImageController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Taken away together with its presenter (the host ends the capture from its own screen),
  // whatever it shows: the presenter hears now that the session is over, so that the pages saved so
  // far reach the host. A page still under review is not added; one the user added or finished on
  // was handed over with the tap, before its message.
  const auto presenter = presentingViewController();
  if (!presenter || !presenter->isBeingTakenAway()) return;
  takenAway_ = true;
  endingChosen_ = true;
  endSession();
}

}  // namespace dobrelant::screens
