#pragma once
#include <memory>
#include <string>

#include "examples/demo_host/ScreenUser.h"
#include "screens/review/CropImageController.h"

namespace demo {

// The user on one review screen: each action taps the screen's own control, waits for the
// screen to show the result and keeps a screenshot named after the page. Each answers false
// when the screen did not get there.
class ReviewUser {
 public:
  ReviewUser(ScreenUser& user, std::string pageName) : user_(user), name_(std::move(pageName)) {}

  // The review screen is up and shows its three renderings.
  bool waitForPage();
  // Opens the crop polygon over the whole photo, then closes it, which crops again.
  bool openAndCloseCropEditor();
  // Turns the page a quarter.
  bool turn();
  // Opens the renderings and picks the grey one.
  bool chooseGrey();
  // Adds the page and waits until the screen has gone.
  bool add();
  // Finishes the session on this page.
  bool finish();

 private:
  bool renderingsShown() const;
  // Taps the control that ends the review, keeps a screenshot of its toast and waits for the end.
  bool leave(std::string_view selector, std::string_view what, std::string_view shot);

  ScreenUser& user_;
  std::string name_;
  std::shared_ptr<dobrelant::screens::CropImageController> screen_;
};

}  // namespace demo
