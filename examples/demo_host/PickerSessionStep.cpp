// The second session: the photo-library screen instead of the camera. The user picks two photos,
// adds each from its review screen, then cancels the library, which ends the session with them.
#include <cstdio>
#include <memory>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "examples/demo_host/HostCapture.h"
#include "examples/demo_host/ReviewUser.h"
#include "examples/demo_host/ScreenUser.h"
#include "platform/picker/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "services/core/Config.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using dobrelant::picker::ImagePickerController;
using dobrelant::services::Config;

// The library shows each photo as an untitled button tagged with the photo's place.
ScreenUser::ControlMatch libraryPhoto(std::int64_t index) {
  return [index](const dobrelant::ui::Control& control) {
    const auto* button = dynamic_cast<const dobrelant::ui::Button*>(&control);
    return button != nullptr && !button->title() && button->tag() == index;
  };
}

}  // namespace

std::vector<fs::path> runPickerSession(ScreenUser& user, const fs::path& photoFolder, DemoReport& report) {
  std::printf("\n== 2. A session through the photo-library screen (%d photos, then cancel)\n", kPickedPhotos);
  ImagePickerController::setPhotoLibraryFolder(photoFolder);
  Config::CaptureSupport::setCaptureMode(dobrelant::services::CaptureModes::photoLibrary);
  HostCapture capture(user, report, "picker-session", "library page");
  if (!capture.start()) return {};
  const auto fail = [&](const std::string& why) {
    capture.fail(why);
    return std::vector<fs::path>{};
  };
  for (int photo = 0; photo < kPickedPhotos; ++photo) {
    const std::string name = "photo-" + std::to_string(photo + 1);
    if (!user.waitForScreen<ImagePickerController>("the photo library")) return fail("the photo library is not shown");
    user.screenshot("picker-library-before-" + name);
    std::printf("user: picks %s\n", name.c_str());
    if (!user.tap("a photo", libraryPhoto(photo))) return fail("the library shows no " + name);
    ReviewUser review(user, name);
    if (!review.waitForPage() || !review.add()) return fail("the review of " + name + " failed");
  }
  if (!user.waitForScreen<ImagePickerController>("the photo library")) return fail("the photo library did not come back");
  std::printf("user: cancels the photo library\n");
  if (!user.tap("Cancel", ScreenUser::titled("Cancel"))) return fail("the library has no Cancel button");
  return capture.finish(kPickedPhotos);
}

}  // namespace demo
