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

void CropImageController::ActionAdd(ui::Control&) {
  endingChosen_ = true;
  setButtonsEnabled(false);
  const auto self = std::static_pointer_cast<CropImageController>(shared_from_this());
  const std::int64_t maxPage = Config::CaptureSupport::MaxPage();
  const bool reachesLimit = maxPage != 0 && capturedPageCount + 1 >= maxPage;
  if (const auto notKept = handOverPage()) {
    // Not counted, so the limit is not reached either: the user hears why and takes it again.
    show_toast(*this, *notKept, [self](bool) { self->dismiss(false); });
    callIfSet(startAgainCallback);
    return;
  }
  if (reachesLimit) {
    show_toast(*this, pageLimitMessage(capturedPageCount), [self](bool) { self->finishCapture(); });
    return;
  }
  if (Config::CaptureSupport::ShowCaptureCountAndLimit()) {
    show_toast(*this, pageAddedMessage(capturedPageCount), [self](bool) { self->dismiss(false); });
  } else {
    dismiss(true);
  }
  ++capturedPageCount;
  callIfSet(startAgainCallback);
}

void CropImageController::ActionSave(ui::Control&) {
  endingChosen_ = true;
  setButtonsEnabled(false);
  const auto self = std::static_pointer_cast<CropImageController>(shared_from_this());
  if (const auto notKept = handOverPage()) {
    // The session ends as the user asked, without this page; the user hears why.
    show_toast(*this, *notKept, [self](bool) { self->finishCapture(); });
  } else if (Config::CaptureSupport::ShowCaptureCountAndLimit()) {
    show_toast(*this, sessionFinishedMessage(capturedPageCount), [self](bool) { self->finishCapture(); });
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
  callIfSet(completedCallBack);
}

void CropImageController::restartCapture() {
  endingChosen_ = true;
  setButtonsEnabled(false);
  dismiss(false);
  callIfSet(startAgainCallback);
}

void CropImageController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Taken away together with its presenter (the host ends the capture from its own screen) before
  // the user chose an ending: the page is not added, and the presenter hears that the session is
  // over, so that the pages saved so far still reach the host.
  const auto presenter = presentingViewController();
  if (endingChosen_ || !presenter || !presenter->isBeingDismissed()) return;
  endingChosen_ = true;
  callIfSet(completedCallBack);
}

}  // namespace dobrelant::screens
