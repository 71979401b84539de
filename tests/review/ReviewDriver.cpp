#include "tests/review/ReviewDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/Storyboard.h"
#include "screens/toast/ToastPresentation.h"
#include "tests/support/TestPaths.h"
#include "tests/ui/Pixels.h"
#include "tests/support/HangBound.h"

namespace dobrelant::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kPhotoWidth = 700;
constexpr int kPhotoHeight = 1120;

void put(std::uint8_t* p, int r, int g, int b) {
  p[0] = static_cast<std::uint8_t>(b);
  p[1] = static_cast<std::uint8_t>(g);
  p[2] = static_cast<std::uint8_t>(r);
  p[3] = 255;
}

void collectLabels(const ui::View& view, std::vector<std::string>& texts) {
  if (const auto* label = dynamic_cast<const ui::Label*>(&view)) texts.push_back(label->text());
  for (const auto& child : view.subviews()) collectLabels(*child, texts);
}

}  // namespace

graphics::Image samplePhoto() {
  auto bitmap = std::make_shared<graphics::Bitmap>(kPhotoWidth, kPhotoHeight);
  const auto [left, top] = kPageCorners[0];
  const auto [right, bottom] = kPageCorners[2];
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      std::uint8_t* p = bitmap->row(y) + x * 4;
      const double u = x - left;
      const double v = y - top;
      if (x < left || x >= right || y < top || y >= bottom) {
        put(p, 50, 50, 50);
      } else if (u >= 30 && u < 150 && v >= 30 && v < 150) {
        put(p, 210, 30, 30);
      } else if (u >= kPageWidth - 150 && u < kPageWidth - 30 && v >= kPageHeight - 150 && v < kPageHeight - 30) {
        put(p, 30, 30, 210);
      } else {
        put(p, 235, 235, 230);
      }
    }
  }
  return graphics::Image(bitmap);
}

PageColour colourAt(const graphics::Image& image, double fx, double fy) {
  const auto c = pixelAt(image, fx * image.size().width, fy * image.size().height);
  const auto within = [](int value, int target) { return std::abs(value - target) <= 40; };
  if (within(c.r, 235) && within(c.g, 235) && within(c.b, 230)) return PageColour::light;
  if (within(c.r, 50) && within(c.g, 50) && within(c.b, 50)) return PageColour::desk;
  if (c.r > 150 && c.g < 90 && c.b < 90) return PageColour::red;
  if (c.b > 150 && c.r < 90 && c.g < 90) return PageColour::blue;
  return PageColour::other;
}

bool looksGrey(const graphics::Image& image, int tolerance) {
  for (double fy = 0.05; fy < 1; fy += 0.1) {
    for (double fx = 0.05; fx < 1; fx += 0.1) {
      const auto c = pixelAt(image, fx * image.size().width, fy * image.size().height);
      if (std::abs(c.r - c.g) > tolerance || std::abs(c.g - c.b) > tolerance) return false;
    }
  }
  return true;
}

ReviewDriver::ReviewDriver()
    : window(std::make_shared<ui::Window>(graphics::Size{390, 844}, 1.0)),
      host(std::make_shared<ui::ViewController>()) {
  dispatch::MainLoop::drain();
  dispatch::Clock::useVirtualTime(true);
  window->setRootViewController(host);
  host->view()->setBackgroundColor(graphics::Color{0.9, 0.9, 0.95, 1});
  window->makeKeyAndVisible();
  dispatch::MainLoop::drain();
  screens::registerReviewScreenClass();
}

ReviewDriver::~ReviewDriver() {
  dispatch::Clock::advance(60s);  // lets every toast and transition finish
  dispatch::MainLoop::drain();
  dispatch::Clock::useVirtualTime(false);
}

std::shared_ptr<screens::CropImageController> ReviewDriver::makeReviewScreen() {
  std::string error;
  const auto storyboard = ui::Storyboard::load("MainActivity", ui::Bundle::library(), &error);
  if (!storyboard) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return std::dynamic_pointer_cast<screens::CropImageController>(storyboard->instantiateViewController("cropVC"));
}

std::shared_ptr<screens::CropImageController> ReviewDriver::makeSampleReviewScreen() {
  auto review = makeReviewScreen();
  if (!review) return nullptr;
  review->Image = samplePhoto();
  review->InitialCropRect = graphics::Rect{{30, 30}, {290, 500}};
  std::vector<graphics::Point> corners;
  for (const auto& corner : kPageCorners) corners.push_back({corner.x * kPhotoToView, corner.y * kPhotoToView});
  corners[0] = {corners[0].x - 20, corners[0].y - 20};
  review->InitialCropVertices = corners;
  return review;
}

void ReviewDriver::present(const std::shared_ptr<screens::CropImageController>& review) {
  review->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  window->topViewController()->present(review, false);
  dispatch::MainLoop::drain();
  settle(review);
}

void ReviewDriver::settle(const std::shared_ptr<screens::CropImageController>& review) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  review->workQueue()->async([done] { dispatch::Queue::main().async([done] { *done = true; }); });
  ASSERT_TRUE(pumpUntil([&] { return done->load(); }));
  dispatch::MainLoop::drain();
}

ui::Control* findControl(ui::View& root, const std::string& selector, std::int64_t tag) {
  if (auto* control = dynamic_cast<ui::Control*>(&root)) {
    for (const auto& bound : control->selectors(ui::touchUpInside)) {
      if (bound == selector && (tag < 0 || control->tag() == tag)) return control;
    }
  }
  for (const auto& child : root.subviews()) {
    if (auto* found = findControl(*child, selector, tag)) return found;
  }
  return nullptr;
}

void ReviewDriver::tapControl(ui::ViewController& screen, const std::string& selector, std::int64_t tag) {
  ui::Control* control = findControl(*screen.view(), selector, tag);
  ASSERT_NE(control, nullptr) << selector;
  window->layoutNow();
  const auto bounds = control->bounds();
  window->tap(control->convertToWindow({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}));
  dispatch::MainLoop::drain();
}

void ReviewDriver::drag(graphics::Point from, graphics::Point to) {
  window->snapshot();  // the editor places its handles when it draws
  window->touchDown(from);
  constexpr int kSteps = 5;
  for (int i = 1; i <= kSteps; ++i) {
    window->touchMove({from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    window->snapshot();
  }
  window->touchUp(to);
  dispatch::MainLoop::drain();
}

bool ReviewDriver::advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  for (auto passed = 0ms; passed <= limit; passed += 20ms) {
    dispatch::MainLoop::drain();
    if (condition()) return true;
    dispatch::Clock::advance(20ms);
  }
  return condition();
}

std::vector<std::string> ReviewDriver::toastsOn(ui::ViewController& screen) const {
  std::vector<std::string> texts;
  namespace toast = screens::toast;
  for (const auto& shown : toast::associatedToastList(*screen.view(), &toast::activeToastsKey).toasts) {
    collectLabels(*shown, texts);
  }
  return texts;
}

std::string ReviewDriver::waitForToast(ui::ViewController& screen) {
  if (advanceUntil([&] { return !toastsOn(screen).empty(); }, 2s)) {
    advanceUntil([] { return false; }, 400ms);  // lets it fade in
  }
  const auto texts = toastsOn(screen);
  return texts.empty() ? std::string() : texts.front();
}

void ReviewDriver::screenshot(const std::string& name) {
  EXPECT_TRUE(ui::writePNG(window->snapshot(), testOutput(name)));
}

}  // namespace dobrelant::testing
