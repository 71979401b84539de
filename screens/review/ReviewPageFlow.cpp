// How a review screen ends: add the page and go on, finish on it, or retake it.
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

void CropImageController::handOverPage() {
  const auto page = pageToHandOver();
  if (page && addImageCallback) addImageCallback(*page, std::string(kPageStatusSuccess));
}

void CropImageController::ActionAdd(ui::Control&) {
  setButtonsEnabled(false);
  const std::int64_t maxPage = Config::CaptureSupport::MaxPage();
  if (maxPage != 0 && capturedPageCount + 1 >= maxPage) {
    const auto self = std::static_pointer_cast<CropImageController>(shared_from_this());
    show_toast(*this, pageLimitMessage(capturedPageCount), [self](bool) { self->finishCapture(); });
    return;
  }
  if (Config::CaptureSupport::ShowCaptureCountAndLimit()) {
    const auto self = shared_from_this();
    show_toast(*this, pageAddedMessage(capturedPageCount), [self](bool) { self->dismiss(false); });
  } else {
    dismiss(true);
  }
  handOverPage();
  ++capturedPageCount;
  callIfSet(startAgainCallback);
}

void CropImageController::ActionSave(ui::Control&) {
  setButtonsEnabled(false);
  if (Config::CaptureSupport::ShowCaptureCountAndLimit()) {
    const auto self = std::static_pointer_cast<CropImageController>(shared_from_this());
    show_toast(*this, sessionFinishedMessage(capturedPageCount), [self](bool) { self->finishCapture(); });
  } else {
    finishCapture();
  }
}

void CropImageController::ActionRetry(ui::Control&) { restartCapture(); }

void CropImageController::backButtonTap(ui::Control&) { restartCapture(); }

void CropImageController::finishCapture() {
  capturedPageCount = 0;
  handOverPage();
  // Asked twice, as the base class and as the screen itself; the platform ignores the second
  // request while the first is under way, so the presenter stays on screen and leaves by itself.
  ViewController::dismiss(false);
  dismiss(false);
  callIfSet(completedCallBack);
}

void CropImageController::restartCapture() {
  setButtonsEnabled(false);
  dismiss(false);
  callIfSet(startAgainCallback);
}

}  // namespace dobrelant::screens
