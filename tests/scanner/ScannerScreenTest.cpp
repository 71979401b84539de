#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/MetadataOutput.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/runtime/MessageTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/StackView.h"
#include "platform/ui/Window.h"
#include "screens/scanner/ScannerViewController.h"
#include "tests/scanner/PrintedCodes.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VirtualTime.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using dobrelant::testing::CodeMaker;
using dobrelant::testing::PrintedCode;
using screens::ScannerViewController;

namespace {

// Upright pictures of this size: large enough for every code at an angle, small enough to read
// quickly under the sanitizers.
constexpr graphics::Size kScene{600, 800};
const graphics::Point kCodeCentre{0.5, 0.3};

class Receiver : public screens::ScannerViewControllerDelegate {
 public:
  void scannerViewController(ScannerViewController& controller, const std::string& text) override {
    texts.push_back(text);
    screenWasLeaving = controller.isBeingDismissed() ||
                       (navigation && navigation->topViewController().get() != &controller);
  }
  std::vector<std::string> texts;
  bool screenWasLeaving = false;
  ui::NavigationController* navigation = nullptr;
};

// A report as the code output makes it, for the cases a camera cannot stage on demand.
std::shared_ptr<capture::MachineReadableCodeObject> codeObject(std::optional<std::string> text,
                                                               graphics::Rect bounds) {
  auto code = std::make_shared<capture::MachineReadableCodeObject>();
  code->stringValue = std::move(text);
  code->bounds = bounds;
  code->corners = {{bounds.minX(), bounds.minY()}, {bounds.maxX(), bounds.minY()},
                   {bounds.maxX(), bounds.maxY()}, {bounds.minX(), bounds.maxY()}};
  return code;
}

std::shared_ptr<ui::Button> findButton(ui::View& root, const std::string& title) {
  for (const auto& child : root.subviews()) {
    if (auto button = std::dynamic_pointer_cast<ui::Button>(child); button && button->title() == title) return button;
    if (auto found = findButton(*child, title)) return found;
  }
  return nullptr;
}

// The box of the pixels where red clearly dominates: the marked area of the panel's frame image.
std::optional<graphics::Rect> reddishBox(const graphics::Image& image) {
  const auto& bitmap = *image.bitmap();
  int minX = bitmap.width, minY = bitmap.height, maxX = -1, maxY = -1;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint8_t* p = bitmap.row(y) + x * 4;
      if (p[2] > p[1] + 50 && p[2] > p[0] + 50) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
    }
  }
  if (maxX < 0) return std::nullopt;
  const double s = image.scale();
  return graphics::Rect{{minX / s, minY / s}, {(maxX - minX + 1) / s, (maxY - minY + 1) / s}};
}

class ScannerScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    dispatch::Clock::useVirtualTime(true);
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    scanner->setDelegate(receiver);
  }
  void TearDown() override {
    if (auto session = scanner->captureSession()) session->stopRunning();
    capture::CaptureDevice::setAvailableDevices({});
    settle();
    dispatch::Clock::useVirtualTime(false);
  }

  void film(graphics::Image picture) {
    camera = std::make_unique<dobrelant::testing::SwitchableCamera>(std::move(picture));
    capture::CaptureDevice::setAvailableDevices({camera->camera()});
  }
  void present() {
    host->present(scanner, false);
    settle();
  }
  // The screen comes up and its camera films, but the main queue has not run yet: no code report
  // has been taken, so nothing has stopped the camera or shown a result, whatever the frames hold.
  void presentWithoutRunningTheMainQueue() { host->present(scanner, false); }
  // Lets transitions and queued main-queue work finish. Frames filmed meanwhile are read on the
  // code output's own thread, so a code in view may or may not have been found by its end.
  void settle() {
    dispatch::Clock::advance(500ms);
    dispatch::MainLoop::drain();
  }
  // Moves the camera on a frame at a time until the condition holds.
  static bool framesUntil(const std::function<bool()>& condition) {
    return dobrelant::testing::advanceUntil(condition, 34ms);
  }
  bool scanUntilPanel() {
    return framesUntil([&] { return scanner->popupView() != nullptr; });
  }
  void tap(const std::string& title) {
    auto button = findButton(*scanner->view(), title);
    ASSERT_TRUE(button) << title;
    window->layoutNow();
    const auto b = button->bounds();
    window->tap(button->convertToWindow({b.minX() + b.width() / 2, b.minY() + b.height() / 2}));
  }
  // Square codes print smaller and turned further than bar codes: narrow bars need the width,
  // and a reader's scan line must still cross every bar of a short bar code.
  graphics::Image page(const PrintedCode& code, std::optional<double> degrees = std::nullopt) {
    auto image = dobrelant::testing::makeCode(code, scratch);
    const bool square = code.maker == CodeMaker::generatorQR || code.maker == CodeMaker::qrencode;
    return dobrelant::testing::printedPage(image, kScene, degrees.value_or(square ? 12 : 4), kCodeCentre,
                                           square ? 260 : 500);
  }

  dobrelant::testing::TempDir scratch;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0);
  std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
  std::shared_ptr<ScannerViewController> scanner = std::make_shared<ScannerViewController>();
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
  std::unique_ptr<dobrelant::testing::SwitchableCamera> camera;
};

const PrintedCode kQR{CodeMaker::qrencode, "Grüße – Ελλάδα ✓", "Grüße – Ελλάδα ✓", "qrencode"};
const PrintedCode kCode128{CodeMaker::zintCode128, "DOBRELANT-C128-42", "DOBRELANT-C128-42", "zint-code128"};

class ScannerReadsEachCode : public ScannerScreen, public ::testing::WithParamInterface<PrintedCode> {};

TEST_P(ScannerReadsEachCode, OutlinesItStopsTheCameraAndShowsThePanelWithTheMarkedFrame) {
  const PrintedCode& code = GetParam();
  const auto picture = page(code);
  film(picture);
  presentWithoutRunningTheMainQueue();
  ASSERT_TRUE(scanner->captureSession()->isRunning());
  ASSERT_TRUE(scanUntilPanel()) << code.name;

  EXPECT_EQ(scanner->detectedCode(), code.expected);
  EXPECT_EQ(scanner->detectedCodeLabel()->text(), code.expected);
  EXPECT_FALSE(scanner->captureSession()->isRunning());
  EXPECT_FALSE(scanner->highlightView()->isHidden());
  ASSERT_EQ(scanner->highlightView()->layer().sublayers().size(), 1u);

  // The mark lies on the code: the code's box in the frame, as an independent read of the
  // upright picture places it, matches the red area of the panel's image.
  const auto found = capture::readCodes(*picture.bitmap(), {capture::MetadataObjectType::qr,
                                                            capture::MetadataObjectType::code128,
                                                            capture::MetadataObjectType::ean13,
                                                            capture::MetadataObjectType::ean8});
  ASSERT_EQ(found.size(), 1u);
  const auto& box = found[0]->bounds;
  auto imageView = std::dynamic_pointer_cast<ui::ImageView>(scanner->popupView()->subviews().at(0));
  ASSERT_TRUE(imageView && imageView->image());
  const auto& shown = *imageView->image();
  EXPECT_EQ(shown.size(), kScene);
  const auto red = reddishBox(shown);
  ASSERT_TRUE(red);
  const double tolerance = 8;
  EXPECT_NEAR(red->minX(), box.minX() * kScene.width, tolerance);
  EXPECT_NEAR(red->minY(), box.minY() * kScene.height, tolerance);
  EXPECT_NEAR(red->maxX(), box.maxX() * kScene.width, tolerance);
  EXPECT_NEAR(red->maxY(), box.maxY() * kScene.height, tolerance);

  ASSERT_TRUE(ui::writePNG(window->snapshot(), dobrelant::testing::testOutput("scanner-" + code.name + ".png")));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ScannerReadsEachCode,
    ::testing::Values(PrintedCode{CodeMaker::generatorQR, "https://example.org/scan?page=7", "https://example.org/scan?page=7", "generator_qr"},
                      PrintedCode{CodeMaker::generatorCode128, "DOC-2026-0042", "DOC-2026-0042", "generator_code128"},
                      kQR, kCode128,
                      PrintedCode{CodeMaker::zintEAN13, "590123412345", "5901234123457", "zint_ean13"},
                      PrintedCode{CodeMaker::zintEAN8, "9638507", "96385074", "zint_ean8"}),
    [](const auto& info) { return info.param.name == "zint-code128" ? std::string("zint_code128") : info.param.name; });

TEST_F(ScannerScreen, LaysThePanelOutInTheLowerHalf) {
  film(page(kQR));
  present();
  ASSERT_TRUE(scanUntilPanel());
  window->layoutNow();
  const auto& panel = *scanner->popupView();
  EXPECT_EQ(panel.frame(), (graphics::Rect{{0, 422}, {390, 422}}));
  EXPECT_EQ(panel.subviews().at(0)->frame(), (graphics::Rect{{10, 10}, {370, 211}}));
  EXPECT_EQ(scanner->detectedCodeLabel()->frame(), (graphics::Rect{{10, 231}, {370, 111}}));
  auto row = std::dynamic_pointer_cast<ui::StackView>(panel.subviews().at(2));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->frame(), (graphics::Rect{{10, 362}, {370, 40}}));
  std::vector<std::string> titles;
  for (const auto& weak : row->arrangedSubviews()) {
    auto button = std::dynamic_pointer_cast<ui::Button>(weak.lock());
    ASSERT_TRUE(button);
    titles.push_back(button->title().value_or(""));
    EXPECT_NEAR(button->frame().width(), (370 - 20) / 3.0, 0.01);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Retry", "Completed", "Cancel"}));
}

TEST_F(ScannerScreen, RetryScansAgainAndASecondCodeReplacesTheFirst) {
  film(page(kQR));
  present();
  ASSERT_TRUE(scanUntilPanel());
  ASSERT_TRUE(ui::writePNG(window->snapshot(), dobrelant::testing::testOutput("scanner-result.png")));

  camera->show(page(kCode128, -5));
  tap("Retry");
  EXPECT_EQ(scanner->popupView(), nullptr);
  EXPECT_TRUE(scanner->highlightView()->isHidden());
  EXPECT_TRUE(scanner->captureSession()->isRunning());
  EXPECT_EQ(scanner->detectedCode(), kQR.expected);  // kept until the next code
  ASSERT_TRUE(ui::writePNG(window->snapshot(), dobrelant::testing::testOutput("scanner-scanning.png")));

  ASSERT_TRUE(scanUntilPanel());
  EXPECT_EQ(scanner->detectedCode(), kCode128.expected);
  EXPECT_EQ(scanner->detectedCodeLabel()->text(), kCode128.expected);
  int panels = 0;
  for (const auto& child : scanner->view()->subviews()) panels += child == scanner->popupView();
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(scanner->view()->subviews().size(), 2u);  // the outline's view and one panel
  EXPECT_TRUE(receiver->texts.empty());
}

TEST_F(ScannerScreen, TwoCodesInViewGiveOneResult) {
  // The QR code's page above, a bar code laid on the desk below it.
  const auto qrPage = page(kQR);
  const auto barCode = dobrelant::testing::makeCode(kCode128, scratch);
  const auto both = graphics::ImageRenderer(kScene, {.scale = 1, .opaque = true}).image([&](graphics::RendererContext& c) {
    c.draw(qrPage, {{0, 0}, kScene});
    c.fill({{0, 560}, {600, 240}}, graphics::Color::white());
    c.draw(barCode, {{50, 600}, {500, 500 * barCode.size().height / barCode.size().width}});
  });
  film(both);
  present();
  ASSERT_TRUE(scanUntilPanel());
  const auto& text = scanner->detectedCode();
  EXPECT_TRUE(text == kQR.expected || text == kCode128.expected) << text.value_or("(none)");
  EXPECT_EQ(scanner->detectedCodeLabel()->text(), text);
  EXPECT_EQ(scanner->highlightView()->layer().sublayers().size(), 1u);
  ASSERT_TRUE(ui::writePNG(window->snapshot(), dobrelant::testing::testOutput("scanner-two-codes.png")));
}

TEST_F(ScannerScreen, CompletedDeliversTheTextAfterThePresentedScreenBeganToLeave) {
  film(page(kCode128));
  present();
  ASSERT_TRUE(scanUntilPanel());
  tap("Completed");
  EXPECT_EQ(receiver->texts, std::vector<std::string>{kCode128.expected});
  EXPECT_TRUE(receiver->screenWasLeaving);
  settle();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(scanner->captureSession()->isRunning());
}

TEST_F(ScannerScreen, CompletedOnANavigationStackPopsTheScreen) {
  auto root = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(root);
  window->setRootViewController(navigation);
  receiver->navigation = navigation.get();
  film(page(kQR));
  navigation->pushViewController(scanner, true);
  settle();
  EXPECT_TRUE(scanner->navigationItem().hidesBackButton);
  ASSERT_TRUE(scanUntilPanel());
  tap("Completed");
  EXPECT_EQ(receiver->texts, std::vector<std::string>{kQR.expected});
  EXPECT_TRUE(receiver->screenWasLeaving);
  settle();
  EXPECT_EQ(navigation->topViewController(), root);
  EXPECT_EQ(scanner->navigationController(), nullptr);
}

TEST_F(ScannerScreen, CancelLeavesWithoutCallingTheDelegate) {
  film(page(kQR));
  present();
  ASSERT_TRUE(scanUntilPanel());
  tap("Cancel");
  settle();
  EXPECT_TRUE(receiver->texts.empty());
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(scanner->captureSession()->isRunning());
}

TEST_F(ScannerScreen, AReleasedDelegateIsNotCalled) {
  film(page(kQR));
  present();
  ASSERT_TRUE(scanUntilPanel());
  std::weak_ptr<Receiver> gone = receiver;
  receiver.reset();
  ASSERT_TRUE(gone.expired());
  scanner->completeScanning();
  settle();
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(ScannerScreen, CompletingBeforeAnyCodeDeliversTheEmptyText) {
  film(page(kQR, 0));
  presentWithoutRunningTheMainQueue();
  scanner->completeScanning();
  EXPECT_EQ(receiver->texts, std::vector<std::string>{""});
}

class ReportsWithoutCamera : public ScannerScreen {
 protected:
  void SetUp() override {
    ScannerScreen::SetUp();
    present();  // no camera installed: the screen shows no picture and reads nothing
  }
  void report(const capture::MetadataObjects& objects) { scanner->metadataOutput(output, objects, {}); }
  capture::MetadataOutput output;
};

TEST_F(ReportsWithoutCamera, NoCameraLeavesTheSessionStopped) {
  ASSERT_TRUE(scanner->captureSession());
  EXPECT_FALSE(scanner->captureSession()->isRunning());
  EXPECT_TRUE(scanner->highlightView()->isHidden());
  EXPECT_EQ(scanner->popupView(), nullptr);
}

TEST_F(ReportsWithoutCamera, OnlyTheFirstObjectOfAReportCounts) {
  report({codeObject("first", {{40, 100}, {80, 80}}), codeObject("second", {{200, 300}, {80, 80}})});
  EXPECT_EQ(scanner->detectedCode(), "first");
  EXPECT_EQ(scanner->detectedCodeLabel()->text(), "first");
}

TEST_F(ReportsWithoutCamera, AFirstObjectThatIsNoCodeOrHasNoTextIsIgnored) {
  report({std::make_shared<capture::MetadataObject>(), codeObject("second", {{0, 0}, {10, 10}})});
  report({codeObject(std::nullopt, {{0, 0}, {10, 10}})});
  EXPECT_EQ(scanner->popupView(), nullptr);
  EXPECT_FALSE(scanner->detectedCode());
  EXPECT_TRUE(scanner->highlightView()->isHidden());
}

TEST_F(ReportsWithoutCamera, AnEmptyReportHidesTheOutline) {
  report({codeObject("code", {{40, 100}, {80, 80}})});
  ASSERT_FALSE(scanner->highlightView()->isHidden());
  scanner->retryScanning();
  scanner->highlightView()->setHidden(false);  // an outline from the moment before
  report({});
  EXPECT_TRUE(scanner->highlightView()->isHidden());
  EXPECT_EQ(scanner->popupView(), nullptr);
}

TEST_F(ReportsWithoutCamera, ACodeBeforeAnyFrameShowsAPlaceholderAndRetryStillWorks) {
  ASSERT_FALSE(scanner->lastCapturedImage());
  report({codeObject("early", {{0, 0}, {390, 844}})});
  ASSERT_TRUE(scanner->popupView());
  auto imageView = std::dynamic_pointer_cast<ui::ImageView>(scanner->popupView()->subviews().at(0));
  ASSERT_TRUE(imageView && imageView->image());
  EXPECT_EQ(imageView->image()->size(), (graphics::Size{390, 844}));
  // A rectangle over the whole preview marks the whole picture.
  EXPECT_EQ(reddishBox(*imageView->image()), (graphics::Rect{{0, 0}, {390, 844}}));
  tap("Retry");
  EXPECT_EQ(scanner->popupView(), nullptr);
  report({codeObject("later", {{10, 10}, {50, 50}})});
  EXPECT_EQ(scanner->detectedCode(), "later");
}

TEST_F(ReportsWithoutCamera, ReportsAfterTheFirstCodeDoNotReplaceTheResult) {
  report({codeObject("first", {{40, 100}, {80, 80}})});
  const auto panel = scanner->popupView();
  report({codeObject("late", {{40, 100}, {80, 80}})});
  report({});
  EXPECT_EQ(scanner->popupView(), panel);
  EXPECT_EQ(scanner->detectedCode(), "first");
  EXPECT_FALSE(scanner->highlightView()->isHidden());
}

TEST_F(ReportsWithoutCamera, TheMessageEntriesReachTheScreen) {
  const auto& table = ScannerViewController::messages();
  for (const char* name : {"delegate", "setDelegate:", "viewDidLoad", "viewWillDisappear:",
                           "captureOutput:didOutputSampleBuffer:fromConnection:",
                           "captureOutput:didOutputMetadataObjects:fromConnection:", "retryScanning",
                           "completeScanning", "cancelScanning", "initWithNibName:bundle:", "initWithCoder:"}) {
    EXPECT_TRUE(table.responds(name)) << name;
  }
  const auto* delegateOf =
      table.find<std::shared_ptr<screens::ScannerViewControllerDelegate>(ScannerViewController&)>("delegate");
  ASSERT_TRUE(delegateOf);
  EXPECT_EQ((*delegateOf)(*scanner), receiver);
  const auto* complete = table.find<void(ScannerViewController&)>("completeScanning");
  ASSERT_TRUE(complete);
  (*complete)(*scanner);
  EXPECT_EQ(receiver->texts, std::vector<std::string>{""});
  const auto* make = table.find<std::shared_ptr<ScannerViewController>()>("initWithCoder:");
  ASSERT_TRUE(make);
  EXPECT_FALSE((*make)()->isViewLoaded());
}

}  // namespace
