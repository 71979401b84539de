#pragma once
// Drives the camera screen as a person would: the review screens' phone window and touches
// (ReviewDriver), a back camera filming a rendered page on a desk and a front camera without
// torch or flash, on virtual time. The camera's threads are real, so waits for their work pump
// the main queue in real time while frames are released on the virtual clock.
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/VirtualCamera.h"
#include "platform/graphics/Geometry.h"
#include "screens/camera/CaptureImageController.h"
#include "screens/review/CropImageController.h"
#include "tests/review/ReviewDriver.h"
#include "tools/sample_photos/CameraScene.h"

namespace dobrelant::testing {

// The scene every camera test films (rendered once per process).
const sample_photos::CameraScene& deskScene();

class CameraDriver {
 public:
  CameraDriver();
  ~CameraDriver();

  // The camera screen made from the scene "CaptureImage" and presented over the host; with an
  // owner it restarts its session on every appearance, as CameraHelper sets it up.
  std::shared_ptr<screens::CaptureImageController> presentCameraScreen(bool withOwner = true);
  // The camera screen on top of the host (CameraHelper presents it).
  std::shared_ptr<screens::CaptureImageController> cameraScreen() const;

  // Moves virtual time on frame by frame until the screen shows a new frame.
  bool nextFrame(screens::CaptureImageController& screen);
  // Moves virtual time on, without running the main queue, until `camera` has delivered its next
  // frame: the frame's work on the video queue then comes to wait for the main thread.
  bool deliverFrameWithoutShowingIt(capture::VirtualCamera& camera);
  bool waitForEngine(screens::CaptureImageController& screen);
  // Waits until the detections that the frames shown so far started have been applied.
  bool waitForDetections(screens::CaptureImageController& screen);
  // Frames until the live outline has left the guide rectangle, each frame's detection landing
  // before the next frame.
  bool waitForOutline(screens::CaptureImageController& screen, int maxFrames = 120);
  // The shutter, then waits until the review screen is on top and has its renderings.
  std::shared_ptr<screens::CropImageController> takePhoto(screens::CaptureImageController& screen);
  // Waits until a photo requested some other way has brought up the review screen with its renderings.
  std::shared_ptr<screens::CropImageController> waitForReviewScreen(screens::CaptureImageController& screen);
  // Waits until the review screen is gone and the camera screen shows frames again.
  bool waitForCameraAgain(screens::CaptureImageController& screen);
  // A touch in the middle of a view.
  void tap(const ui::View& view);

  // The true corners of the scene's page in the points of the camera screen's image view while it
  // shows frames.
  std::vector<graphics::Point> pageCornersInFrameView(const screens::CaptureImageController& screen,
                                                      const sample_photos::CameraScene& scene = deskScene()) const;
  // The largest distance of the overlay's outline corners from the true corners of the scene's
  // page in the frame on screen, as a fraction of the page's diagonal (infinite without four corners).
  double outlineError(const screens::CaptureImageController& screen,
                      const sample_photos::CameraScene& scene = deskScene()) const;
  // Mean distance of the crop's corners (the review screen's InitialCropVertices, read through
  // the image view that shows the photo) from the page's true corners in the photo, as a
  // fraction of the page's diagonal.
  double cropCornerError(const screens::CaptureImageController& screen, const screens::CropImageController& review) const;

  ReviewDriver review;
  std::shared_ptr<capture::VirtualCamera> back;
  std::shared_ptr<capture::VirtualCamera> front;
};

}  // namespace dobrelant::testing
