// The third part: the scanner screen, presented by the host, reads a QR code that the virtual
// back camera films; the user accepts it with "Completed" and the host's delegate prints it.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "examples/demo_host/CodeScene.h"
#include "examples/demo_host/DemoSteps.h"
#include "examples/demo_host/DeskScenes.h"
#include "examples/demo_host/ScreenUser.h"
#include "platform/capture/VirtualCamera.h"
#include "screens/scanner/ScannerViewController.h"

namespace demo {
namespace {

using dobrelant::screens::ScannerViewController;
using namespace std::chrono_literals;

constexpr char kStep[] = "scanner";
constexpr char kScannedText[] = "https://example.org/dobrelant/demo?page=1";
// The outline and the panel are drawn once the code has been reported.
constexpr auto kPanelSettle = 300ms;

class PrintingDelegate : public dobrelant::screens::ScannerViewControllerDelegate {
 public:
  void scannerViewController(ScannerViewController&, const std::string& didCompleteWith) override {
    std::printf("host: the scanner read \"%s\"\n", didCompleteWith.c_str());
    text = didCompleteWith;
  }
  std::optional<std::string> text;
};

}  // namespace

bool runScannerSession(ScreenUser& user, DemoReport& report) {
  std::printf("\n== 3. The scanner screen reads a QR code\n");
  const auto fail = [&](const std::string& why) {
    report.fail(kStep, why);
    user.screenshot("scanner-failed");
    user.returnToHost();
    return false;
  };
  auto scene = codeOnDesk(kScannedText);
  if (!scene) return fail("the QR code could not be made");
  dobrelant::capture::VirtualCamera::Options options;
  options.name = "Demo back camera";
  options.frameRate = kFramesPerSecond;
  dobrelant::capture::CaptureDevice::setAvailableDevices(
      {std::make_shared<dobrelant::capture::VirtualCamera>(std::move(*scene), options)});

  auto delegate = std::make_shared<PrintingDelegate>();
  auto scanner = std::make_shared<ScannerViewController>();
  scanner->setDelegate(delegate);
  user.host()->present(scanner, true);
  if (!user.waitForScreen<ScannerViewController>("the scanner screen")) return fail("the scanner screen is not shown");
  if (!user.waitFor("the camera picture", [&] { return scanner->lastCapturedImage().has_value(); })) {
    return fail("the scanner shows no camera picture");
  }
  user.pause(kPanelSettle);
  user.screenshot("scanner-preview");
  std::printf("user: holds the camera over a QR code\n");
  if (!user.waitFor("a code", [&] { return scanner->popupView() != nullptr; })) return fail("no code was read");
  user.pause(kPanelSettle);
  user.screenshot("scanner-code-found");
  std::printf("user: accepts the code\n");
  if (!user.tap("Completed", ScreenUser::titled("Completed"))) return fail("the panel has no Completed button");
  if (!user.waitFor("the host's screen", [&] { return delegate->text && user.topScreen() == user.host(); })) {
    return fail("the scanner did not hand over the code");
  }
  user.host()->setStatus("The scanner read:\n" + *delegate->text);
  user.screenshot("host-after-scanner");
  if (*delegate->text != kScannedText) return fail("the scanner read \"" + *delegate->text + "\"");
  return true;
}

}  // namespace demo
