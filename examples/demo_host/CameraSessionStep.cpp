// The first session: the library's own camera screen films pages on a desk; for each page the
// user waits for the live outline, presses the shutter, reviews the crop (one page turned, one in
// grey) and adds it, finishing on the last.
#include <cstdio>
#include <memory>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "examples/demo_host/DeskScenes.h"
#include "examples/demo_host/HostCapture.h"
#include "examples/demo_host/ReviewUser.h"
#include "examples/demo_host/ScreenUser.h"
#include "examples/demo_host/Toasts.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/polygons/PolygonCropView.h"
#include "screens/polygons/PolygonLiveView.h"
#include "services/core/Config.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using dobrelant::screens::CaptureImageController;
using dobrelant::services::Config;
using namespace std::chrono_literals;

// The overlay takes new vertices at the next frame.
constexpr auto kOverlayRedraw = 300ms;

// True once the corner engine is ready and the overlay shows an outline of its own rather than
// the guide frame it starts on.
bool showsDocumentOutline(const CaptureImageController& camera) {
  const auto overlay = camera.polygonLiveView();
  const auto guide = camera.boundingRect();
  return camera.hasCornerDetectionEngine() && overlay && guide && overlay->cropVertices.size() == 4 &&
         overlay->cropVertices != dobrelant::screens::PolygonCropView::rectToPoints(*guide);
}

class CameraSession {
 public:
  CameraSession(ScreenUser& user, int pageCount, DemoReport& report)
      : user_(user), scenes_(pageCount), capture_(user, report, "camera-session", "camera page") {}

  std::vector<fs::path> run() {
    std::printf("\n== 1. A capture session on the library's camera screen (%d pages)\n", scenes_.pageCount());
    installBackCamera();
    Config::CaptureSupport::setCaptureMode(dobrelant::services::CaptureModes::ownCamera);
    Config::CaptureSupport::setShowCaptureCountAndLimit(true);
    if (!capture_.start()) return {};
    for (int page = 0; page < scenes_.pageCount(); ++page) {
      if (!capturePage(page)) return {};
    }
    return capture_.finish(static_cast<std::size_t>(scenes_.pageCount()));
  }

 private:
  void installBackCamera() { dobrelant::capture::CaptureDevice::setAvailableDevices({scenes_.camera()}); }

  bool capturePage(int page) {
    const std::string name = "page-" + std::to_string(page + 1);
    const auto camera = user_.waitForScreen<CaptureImageController>("the camera screen");
    if (!camera) return failed("the camera screen is not shown");
    std::printf("user: holds the camera over %s and waits for its outline\n", name.c_str());
    if (!user_.waitFor("the live outline", [&] { return showsDocumentOutline(*camera); })) {
      return failed("live detection found no outline on " + name);
    }
    user_.pause(kOverlayRedraw);
    for (const auto& toast : toastsOn(*camera)) std::printf("screen: toast \"%s\"\n", toast.c_str());
    user_.screenshot("camera-" + name + "-outline");
    std::printf("user: presses the shutter\n");
    if (!user_.tap("the shutter", ScreenUser::sending("ActionCapture:"))) return failed("the shutter is not there");

    ReviewUser review(user_, name);
    if (!review.waitForPage()) return failed("no review screen for " + name);
    // Only now, with the photo taken and the camera stopped: until the photo arrives the screen
    // keeps following the page in view, and takes the photo's crop from that outline.
    scenes_.showNextPage();
    if (!edit(review, page)) return failed("editing " + name + " failed");
    const bool last = page + 1 == scenes_.pageCount();
    if (!(last ? review.finish() : review.add())) return failed("the review of " + name + " did not close");
    return true;
  }

  // The first page is turned after a look at its crop polygon; the second goes in grey.
  static bool edit(ReviewUser& review, int page) {
    if (page == 0) return review.openAndCloseCropEditor() && review.turn();
    if (page == 1) return review.chooseGrey();
    return true;
  }

  bool failed(const std::string& why) {
    capture_.fail(why);
    return false;
  }

  ScreenUser& user_;
  DeskScenes scenes_;
  HostCapture capture_;
};

}  // namespace

std::vector<fs::path> runCameraSession(ScreenUser& user, int pageCount, DemoReport& report) {
  return CameraSession(user, pageCount, report).run();
}

}  // namespace demo
