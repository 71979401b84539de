#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/Export.h"
#include "platform/graphics/Image.h"
#include "platform/picker/ImagePickerController.h"
#include "platform/ui/ViewController.h"
#include "screens/callbacks/CaptureCallbacks.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

class CropImageController;

// Stands in for the own camera screen when pages come from the system camera (capture mode 2) or
// the photo library (mode 3). It has no controls of its own: when it appears it presents the
// platform's image picker, hands each picked image, turned upright, to a new review screen, and
// presents the picker again after the review screen has added or discarded the page. Cancelling
// the picker, finishing on a review screen, or the host taking the screen away ends the session,
// once, through `saveImageCallback`.
//
// How a host drives it: CameraHelper makes it from the scene "SystemCamera" of the storyboard
// "MainActivity" (call registerSystemCameraScreenClass() before loading the storyboard), sets
// the two callbacks and presents it. A test then pumps the main queue, finds the picker as this
// screen's presentedViewController() and picks (pickLibraryItem / takePicture) or cancels on it.
class DOBRELANT_EXPORT SystemCameraViewController : public ui::ViewController,
                                                    public picker::ImagePickerControllerDelegate {
 public:
  SystemCameraViewController();
  ~SystemCameraViewController() override;

  // The page handler given to every review screen, and the end of the session.
  AddImageCallback addImageCallback;
  SaveImageCallback saveImageCallback;

  // The one picker of this screen, configured again each time it is presented.
  const std::shared_ptr<picker::ImagePickerController>& cameraVC() const { return cameraVC_; }
  // The review screen configured last (an unconfigured one until the first pick).
  const std::shared_ptr<CropImageController>& cropVC() const { return cropVC_; }
  // The last picked image, upright.
  const std::optional<graphics::Image>& image() const { return image_; }
  bool workDone() const { return workDone_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLeaveWindow() override;

  void imagePickerControllerDidFinishPicking(picker::ImagePickerController& picker,
                                             const picker::MediaInfo& info) override;
  void imagePickerControllerDidCancel(picker::ImagePickerController& picker) override;

  void presentImagePicker();
  void finishAndDismiss();
  void rearmImagePicker() { workDone_ = false; }

 private:
  void leaveWithoutAnimation();
  // Hands the session's pages to the host once, however the session ends, and sets the page count
  // back to zero.
  void endSession();

  std::shared_ptr<picker::ImagePickerController> cameraVC_;
  bool workDone_ = false;
  bool sessionEnded_ = false;
  std::shared_ptr<CropImageController> cropVC_;
  std::optional<graphics::Image> image_;
};

// Makes "SystemCameraViewController" known to storyboards; safe to call repeatedly.
DOBRELANT_EXPORT void registerSystemCameraScreenClass();

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
