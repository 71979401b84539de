// The camera screen on the real clock with its real threads: frame rate, main-thread time per
// frame and the time from the shutter to the review screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench/camera/CameraBench.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/review/CropImageController.h"
#include "services/core/Config.h"
#include "tools/sample_photos/CameraScene.h"

namespace camera_bench {
namespace {

using namespace dobrelant;
using Clock = std::chrono::steady_clock;
using CaptureSupport = services::Config::CaptureSupport;

constexpr std::uint32_t kSceneSeed = 35;  // a page inside the guide

struct Stage {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0);
  std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
  std::shared_ptr<capture::VirtualCamera> camera;
  std::shared_ptr<screens::CaptureImageController> screen;
};

// Runs main-queue tasks until `done` holds or `seconds` pass; answers the time spent in tasks.
double runMainQueue(double seconds, const std::function<bool()>& done = [] { return false; }) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  double busy = 0;
  while (Clock::now() < end && !done()) {
    const auto start = Clock::now();
    if (dispatch::MainLoop::drain() > 0) {
      busy += std::chrono::duration<double>(Clock::now() - start).count();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  return busy;
}

bool present(Stage& stage, services::CroppingType cropping) {
  auto scene = std::make_shared<const sample_photos::CameraScene>(sample_photos::renderCameraScene(kSceneSeed));
  stage.camera = sample_photos::makeSceneCamera(scene, {.name = "Back Camera"});
  capture::CaptureDevice::setAvailableDevices({stage.camera});
  CaptureSupport::setDocumentCropping(cropping);
  CaptureSupport::setPerspectiveCorrection(true);
  CaptureSupport::setColorMode(services::ColorModes::color);
  CaptureSupport::setCameraToggle(2);
  CaptureSupport::setEnableFlash(false);
  screens::registerCaptureImageScreenClass();
  stage.window->setRootViewController(stage.host);
  stage.window->makeKeyAndVisible();
  std::string error;
  const auto storyboard = ui::Storyboard::load("MainActivity", ui::Bundle::library(), &error);
  if (!storyboard) {
    std::fprintf(stderr, "camera_bench: %s\n", error.c_str());
    return false;
  }
  stage.screen = std::dynamic_pointer_cast<screens::CaptureImageController>(storyboard->instantiateViewController("CaptureImage"));
  stage.screen->setOwnerViewController(stage.host);
  stage.host->present(stage.screen, false);
  stage.window->layoutNow();
  runMainQueue(60, [&] { return stage.screen->hasCornerDetectionEngine(); });
  if (!stage.screen->hasCornerDetectionEngine() || !stage.screen->LastError.empty()) {
    std::fprintf(stderr, "camera_bench: the screen did not start (%s)\n", stage.screen->LastError.c_str());
    return false;
  }
  return true;
}

void finish(Stage& stage) {
  stage.screen->captureSession()->stopRunning();
  runMainQueue(60, [] { return screens::CaptureImageController::cornerEngineLoadsInFlight() == 0; });
  stage.host->dismiss(false);
  runMainQueue(0.5);
}

std::uint64_t droppedFrames(const capture::CaptureSession& session) {
  for (const auto& output : session.outputs()) {
    if (auto video = std::dynamic_pointer_cast<capture::VideoDataOutput>(output)) return video->droppedFrames();
  }
  return 0;
}

}  // namespace

int runFramePipeline(double seconds) {
  Stage stage;
  if (!present(stage, services::CroppingType::liveDetection)) return 1;
  runMainQueue(1);  // the first detections and the engine's message
  const auto session = stage.screen->captureSession();
  const std::uint64_t taken0 = stage.camera->framesDelivered(), dropped0 = droppedFrames(*session);
  const double busy = runMainQueue(seconds);
  const std::uint64_t taken = stage.camera->framesDelivered() - taken0;
  const std::uint64_t dropped = droppedFrames(*session) - dropped0;
  const std::uint64_t processed = taken - dropped;
  std::printf("frame pipeline, 1920 x 1080 frames at %.0f fps, live detection on, %.1f s:\n", stage.camera->frameRate(),
              seconds);
  std::printf("  frames from the camera   %llu (%.1f per second)\n", static_cast<unsigned long long>(taken), taken / seconds);
  std::printf("  frames processed         %llu (%.1f per second), dropped %llu\n",
              static_cast<unsigned long long>(processed), processed / seconds, static_cast<unsigned long long>(dropped));
  std::printf("  main-thread time         %.2f ms per processed frame (all main-queue work)\n",
              processed ? busy * 1000 / processed : 0.0);
  finish(stage);
  return processed > 0 ? 0 : 1;
}

int runShutterToReview(int photos, bool live) {
  Stage stage;
  const auto cropping = live ? services::CroppingType::liveDetection : services::CroppingType::detectOnCapture;
  if (!present(stage, cropping)) return 1;
  const auto photoOutput = [&]() -> std::shared_ptr<capture::PhotoOutput> {
    for (const auto& output : stage.screen->captureSession()->outputs()) {
      if (auto photo = std::dynamic_pointer_cast<capture::PhotoOutput>(output)) return photo;
    }
    return nullptr;
  }();
  if (!photoOutput) {
    std::fprintf(stderr, "camera_bench: the session has no photo output\n");
    return 1;
  }
  std::vector<double> totals, waits, cameras, frames;
  for (int i = 0; i < photos; ++i) {
    runMainQueue(0.6);  // frames flow again; the detection window of the last photo has passed
    ui::Button sender;
    const auto start = Clock::now();
    stage.screen->ActionCapture(sender);
    // Shown: the review screen is up and its image view holds the cropped page.
    const auto shown = [&] {
      auto review = std::dynamic_pointer_cast<screens::CropImageController>(stage.screen->presentedViewController());
      auto imageView = review ? review->imageView.lock() : nullptr;
      return imageView && imageView->image() && review->croppedImage &&
             imageView->image()->bitmap() == review->croppedImage->bitmap();
    };
    runMainQueue(30, shown);
    const auto presented = Clock::now();
    const auto processed = photoOutput->lastPhotoProcessedAt();
    if (!shown() || !processed || *processed < start) {
      std::fprintf(stderr, "camera_bench: no review screen showing the cropped page after the shutter\n");
      return 1;
    }
    // What our window then spends to draw the screen (a phone's compositor scales the page itself).
    stage.window->snapshot();
    const auto drawn = Clock::now();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    totals.push_back(ms(presented - start));
    cameras.push_back(ms(*processed - start));
    waits.push_back(ms(presented - *processed));
    frames.push_back(ms(drawn - presented));
    stage.screen->dismiss(false);
    runMainQueue(0.2);
  }
  const auto report = [](const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-44s median %5.0f ms, best %5.0f ms, worst %5.0f ms\n", what, values[values.size() / 2],
                values.front(), values.back());
  };
  std::printf("shutter to the review screen up and showing the cropped page, 4032 x 3024 photo, %s,\n"
              "perspective correction, %d photos:\n",
              live ? "live detection" : "detect on capture", photos);
  report("without the virtual camera's still and JPEG", waits);
  report("the virtual camera's still and JPEG", cameras);
  report("all of it", totals);
  report("then drawing the whole window once", frames);
  finish(stage);
  return 0;
}

}  // namespace camera_bench
