#pragma once
// Drives review screens as a person would: on a 390 x 844 phone window at one pixel per point, on
// virtual time, with touches on the controls the storyboard "MainActivity" connects.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/review/CropImageController.h"

namespace dobrelant::testing {

// The sample photo: 700 x 1120 pixels, a dark desk with a light page whose corners are
// kPageCorners, a red square in the page's top-left part and a blue one in its bottom-right.
graphics::Image samplePhoto();
inline constexpr graphics::Point kPageCorners[4] = {{140, 160}, {560, 160}, {560, 960}, {140, 960}};
inline constexpr double kPageWidth = 420;
inline constexpr double kPageHeight = 800;
// The review screen's image view is 350 x 560 points, so the photo is shown at half its size.
inline constexpr double kPhotoToView = 0.5;

enum class PageColour { light, desk, red, blue, other };
// What the page looks like at a point given as a fraction (0..1) of an image's width and height.
PageColour colourAt(const graphics::Image& image, double fx, double fy);
// True when every pixel sampled over the image has equal red, green and blue (within a JPEG's noise).
bool looksGrey(const graphics::Image& image, int tolerance = 6);

class ReviewDriver {
 public:
  ReviewDriver();
  ~ReviewDriver();

  // A review screen made from the scene "cropVC", not yet presented.
  std::shared_ptr<screens::CropImageController> makeReviewScreen();
  // The sample photo as the camera screen hands it over: the photo, its guide rectangle and the
  // page's corners in view points with the top-left one 20 points off.
  std::shared_ptr<screens::CropImageController> makeSampleReviewScreen();
  // Presents over the host screen and waits until the renderings have arrived.
  void present(const std::shared_ptr<screens::CropImageController>& review);
  // Waits until every background run asked for so far has been applied on the main queue.
  void settle(const std::shared_ptr<screens::CropImageController>& review);

  // Touches on the screen's controls, found by the action they send (and the tag for thumbnails).
  void tapControl(ui::ViewController& screen, const std::string& selector, std::int64_t tag = -1);
  void drag(graphics::Point from, graphics::Point to);
  // Moves virtual time on in small steps until the condition holds (or `limit` has passed).
  bool advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The texts of the toasts on a screen right now.
  std::vector<std::string> toastsOn(ui::ViewController& screen) const;
  // Waits until a toast shows on the screen and answers its text ("" when none came).
  std::string waitForToast(ui::ViewController& screen);

  void screenshot(const std::string& name);

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::ViewController> host;
};

// The first control under `root` that sends `selector` on touch-up (with the tag, unless -1).
ui::Control* findControl(ui::View& root, const std::string& selector, std::int64_t tag = -1);

}  // namespace dobrelant::testing
