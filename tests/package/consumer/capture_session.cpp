// A capture session hosted as the README's "Hosting a capture session" shows, from the installed
// package alone: a window at the default scale, a virtual camera filming a page, the main loop,
// CameraHelper, touches a user would give (two pages: add the first, finish on the second), then
// the documents of the last capture once the host's callback has returned.
// Usage: capture_session <output folder>
#include <dobrelant/Dobrelant.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace capture = dobrelant::capture;
namespace graphics = dobrelant::graphics;
namespace screens = dobrelant::screens;
namespace ui = dobrelant::ui;
namespace MainLoop = dobrelant::dispatch::MainLoop;
using CaptureSupport = dobrelant::services::Config::CaptureSupport;
using namespace std::chrono_literals;

// What the camera films, upright: a white page with lines of "text" on a dark desk.
graphics::Image deskWithPage() {
  constexpr int kWidth = 720, kHeight = 1280;
  auto pixels = std::make_shared<graphics::Bitmap>(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = pixels->row(y);
    for (int x = 0; x < kWidth; ++x) {
      const bool page = x >= 130 && x < 590 && y >= 260 && y < 1020;
      const bool text = page && x >= 180 && x < 540 && (y - 320) % 40 < 8 && y < 960;
      const std::uint8_t level = text ? 30 : page ? 235 : 60;
      row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = level;
      row[x * 4 + 3] = 255;
    }
  }
  return graphics::Image(pixels);
}

bool fail(const std::string& why) {
  std::fprintf(stderr, "capture session: %s\n", why.c_str());
  return false;
}

// A finger on the middle of a control, once it is enabled (the screens enable their controls when
// they are ready for them).
bool tap(ui::Window& window, const std::shared_ptr<ui::Button>& control, const char* what) {
  if (!control) return fail(std::string("no ") + what);
  if (!MainLoop::pumpUntil([&] { return control->isEnabled() && control->window() != nullptr; }, 30s)) {
    return fail(std::string(what) + " never became enabled");
  }
  const auto bounds = control->bounds();
  window.tap(
      control->convertToWindow({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}));
  MainLoop::drain();
  return true;
}

template <class Screen>
std::shared_ptr<Screen> waitForTop(ui::Window& window, const char* what) {
  std::shared_ptr<Screen> screen;
  MainLoop::pumpUntil(
      [&] { return (screen = std::dynamic_pointer_cast<Screen>(window.topViewController())) != nullptr; }, 30s);
  if (!screen) fail(std::string("the ") + what + " never came up");
  return screen;
}

// The shutter on the camera screen, then the review screen's button for the next page or for the end.
bool capturePage(ui::Window& window, bool last) {
  const auto camera = waitForTop<screens::CaptureImageController>(window, "camera screen");
  if (!camera) return false;
  // A user presses the shutter once the camera's picture is on the screen: the camera runs and
  // a new frame has replaced whatever the screen showed before.
  const auto view = camera->capturedImage();
  const auto before = view->image() ? view->image()->bitmap() : nullptr;
  const bool filming = MainLoop::pumpUntil(
      [&] {
        const auto session = camera->captureSession();
        return session && session->isRunning() && view->image() && view->image()->bitmap() != before;
      },
      30s);
  if (!filming) return fail("the camera never showed its picture");
  if (!tap(window, camera->btnCapture(), "shutter")) return false;
  const auto review = waitForTop<screens::CropImageController>(window, "review screen");
  if (!review) return false;
  return last ? tap(window, review->btnCompleted.lock(), "finish button")
              : tap(window, review->btnAddMore.lock(), "add-more button");
}

bool run(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "pages");
  CaptureSupport::setOutputPath((folder / "pages").string());

  // The screen, at the platform's default scale of 1, with the host's own controller as its root.
  auto window = std::make_shared<ui::Window>(graphics::Size{390, 844});
  window->makeKeyAndVisible();
  auto hostScreen = std::make_shared<ui::ViewController>();
  window->setRootViewController(hostScreen);

  // The cameras the screens find: one back camera filming the page.
  const graphics::Image picture = deskWithPage();
  capture::CaptureDevice::setAvailableDevices({std::make_shared<capture::VirtualCamera>(
      [picture](std::uint64_t) { return picture; }, capture::VirtualCamera::Options{})});

  // The callback runs before the session's pages become the last capture; the documents are built
  // in a task of the main queue, which runs once the callback has returned.
  std::optional<std::vector<std::string>> delivered;
  std::vector<std::string> documents;
  const std::string pdf = (folder / "capture.pdf").string();
  const std::string tiff = (folder / "capture.tiff").string();
  screens::CameraHelper helper;
  helper.StartCapture(hostScreen, "", [&](const std::vector<std::string>& pages) {
    delivered = pages;
    dobrelant::dispatch::Queue::main().async([&] {
      auto& images = dobrelant::services::ImgHelper::shared();
      documents = {images.GetPDFForLastCapture(pdf), images.GetTiffForLastCapture(tiff)};
    });
  });
  if (!helper.LastError().empty()) return fail("no capture screen: " + helper.LastError());

  if (!capturePage(*window, false) || !capturePage(*window, true)) return false;
  if (!MainLoop::pumpUntil([&] { return !documents.empty() && window->topViewController() == hostScreen; }, 60s)) {
    return fail("the session never ended");
  }
  if (delivered->size() != 2) return fail(std::to_string(delivered->size()) + " pages delivered, not 2");
  if (documents != std::vector<std::string>{"SUCCESS:::" + pdf, "SUCCESS:::" + tiff}) {
    return fail("documents: " + documents[0] + ", " + documents[1]);
  }

  // A4 at 200 dpi is 1653 x 2338 pixels: at scale 1 a page fits inside it and fills one side.
  for (const auto& page : *delivered) {
    const auto image = graphics::loadImageFile(page);
    if (!image) return fail("page " + page + " does not load");
    if (image->pixelWidth() > 1653 || image->pixelHeight() > 2338 ||
        (image->pixelWidth() < 1653 && image->pixelHeight() < 2338)) {
      return fail("page " + page + " is " + std::to_string(image->pixelWidth()) + " x " +
                  std::to_string(image->pixelHeight()) + " pixels, not the A4 page at 200 dpi");
    }
  }

  // A model load still under way must not outlive the process.
  MainLoop::pumpUntil([] { return screens::CaptureImageController::cornerEngineLoadsInFlight() == 0; }, 60s);
  std::printf("capture session: %zu pages, %s and %s\n", delivered->size(), pdf.c_str(), tiff.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  return run(argv[1]) ? 0 : 1;
}
