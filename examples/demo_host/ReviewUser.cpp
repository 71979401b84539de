#include "examples/demo_host/ReviewUser.h"

#include <cstdio>

#include "examples/demo_host/Toasts.h"

namespace demo {
namespace {

using dobrelant::graphics::Size;
using namespace std::chrono_literals;

// The grey rendering's thumbnail carries this tag.
constexpr std::int64_t kGreyRenderingTag = 3;
// Long enough for a toast to have faded in.
constexpr auto kToastFadeIn = 400ms;

std::optional<Size> shownSize(const dobrelant::screens::CropImageController& screen) {
  const auto view = screen.imageView.lock();
  if (!view || !view->image()) return std::nullopt;
  return view->image()->size();
}

}  // namespace

bool ReviewUser::renderingsShown() const {
  const auto thumbnail = screen_->xeroxImageView.lock();
  return screen_->enhanceImage && screen_->grayImage && screen_->xeroxImage && thumbnail && thumbnail->image();
}

bool ReviewUser::waitForPage() {
  screen_ = user_.waitForScreen<dobrelant::screens::CropImageController>("the review screen");
  if (!screen_ || !user_.waitFor("the renderings", [&] { return renderingsShown(); })) return false;
  // A camera page arrives cut along the outline found on it; a picked photo arrives whole, its
  // crop polygon on the guide until the user moves it.
  std::printf("screen: the review screen shows %s %s, with its renderings\n", name_.c_str(),
              screen_->InitialCropVertices ? "cropped" : "uncropped (its crop polygon starts on the guide square)");
  return user_.screenshot("review-" + name_);
}

bool ReviewUser::openAndCloseCropEditor() {
  std::printf("user: opens the crop polygon\n");
  if (!user_.tap("the crop toggle", ScreenUser::sending("btnCropTap:"))) return false;
  if (!user_.waitFor("the crop polygon", [&] { return screen_->isCropViewPresented; })) return false;
  user_.screenshot("review-" + name_ + "-crop-open");
  std::printf("user: closes it, which crops the page again\n");
  if (!user_.tap("the crop toggle", ScreenUser::sending("btnCropTap:"))) return false;
  return user_.waitFor("the cropped page", [&] { return !screen_->isCropViewPresented && renderingsShown(); });
}

bool ReviewUser::turn() {
  const auto before = shownSize(*screen_);
  std::printf("user: turns the page\n");
  if (!before || !user_.tap("the turn button", ScreenUser::sending("btnRotateTap:"))) return false;
  const bool turned = user_.waitFor("the turned page", [&] {
    const auto after = shownSize(*screen_);
    return after && after->width == before->height && after->height == before->width && renderingsShown();
  });
  return turned && user_.screenshot("review-" + name_ + "-turned");
}

bool ReviewUser::chooseGrey() {
  std::printf("user: opens the renderings and picks grey\n");
  if (!user_.tap("the renderings button", ScreenUser::sending("btnFilterTap:"))) return false;
  user_.screenshot("review-" + name_ + "-renderings");
  if (!user_.tap("the grey rendering", ScreenUser::sending("btnOrignalFilterTap:", kGreyRenderingTag))) return false;
  const auto grey = screen_->grayImageView.lock();
  const auto shown = screen_->imageView.lock();
  const bool chosen = user_.waitFor("the grey page", [&] {
    return grey && shown && grey->image() && shown->image() && shown->image()->bitmap() == grey->image()->bitmap();
  });
  return chosen && user_.screenshot("review-" + name_ + "-grey");
}

bool ReviewUser::leave(std::string_view selector, std::string_view what, std::string_view shot) {
  if (!user_.tap(what, ScreenUser::sending(std::string(selector)))) return false;
  user_.pause(kToastFadeIn);
  for (const auto& toast : toastsOn(*screen_)) std::printf("screen: toast \"%s\"\n", toast.c_str());
  user_.screenshot("review-" + name_ + "-" + std::string(shot));
  return user_.waitFor("the review screen to close", [&] { return user_.topScreen() != screen_; });
}

bool ReviewUser::add() {
  std::printf("user: adds %s\n", name_.c_str());
  return leave("ActionAdd:", "the add button", "added");
}

bool ReviewUser::finish() {
  std::printf("user: finishes on %s\n", name_.c_str());
  return leave("ActionSave:", "the done button", "done");
}

}  // namespace demo
