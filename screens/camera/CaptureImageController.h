#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/AudioSession.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Export.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "screens/callbacks/CaptureCallbacks.h"
#include "screens/camera/LiveCornerThrottle.h"
#include "services/core/Enums.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {
class CornerInferenceEngine;
}

namespace dobrelant::runtime {
class MessageTable;
}

namespace dobrelant::screens {

class CropImageController;
class PolygonLiveView;

// Takes no part in the library's own flow; kept for hosts that set one.
using CropImageCallback = std::function<graphics::Image(const graphics::Image&, const std::string&)>;

// The library's own camera screen: shows the camera's frames upright in an image view, a white
// guide frame and (with live cropping) the document outline the corner engine finds, and hands
// each photo, cropped to the document, to a review screen.
//
// How a host or a test drives it: CameraHelper makes it from the scene "CaptureImage" of the
// storyboard "MainActivity" (call registerCaptureImageScreenClass() first), sets the callbacks
// and ownerViewController, and presents it. The cameras are whatever
// capture::CaptureDevice::setAvailableDevices() installed. A test then pumps the main queue
// (dispatch::MainLoop) on the virtual clock: frames arrive at the camera's rate, the shutter
// (the view behind `btnCapture()`) takes a photo and presents the review screen, and the
// finishing control `btnCancel()` ("Cancel") ends the session through `saveImageCallback`.
class DOBRELANT_EXPORT CaptureImageController : public ui::ViewController,
                                                public capture::VideoDataOutputSampleBufferDelegate,
                                                public capture::PhotoCaptureDelegate {
 public:
  CaptureImageController();
  ~CaptureImageController() override;

  // The last set-up or review-screen failure; CameraHelper copies it after presenting the screen.
  std::string LastError;
  AddImageCallback addImageCallback;
  CropImageCallback cropImageCallback;
  SaveImageCallback saveImageCallback;
  std::optional<std::vector<graphics::Image>> UIImageArray;

  void sender(const std::shared_ptr<ui::ViewController>& owner) { ownerViewController_ = owner; }
  void setOwnerViewController(const std::shared_ptr<ui::ViewController>& owner) { ownerViewController_ = owner; }
  std::shared_ptr<ui::ViewController> ownerViewController() const { return ownerViewController_.lock(); }

  bool setOutlet(std::string_view name, const std::shared_ptr<ui::View>& view) override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewWillLeaveWindow() override;
  unsigned supportedInterfaceOrientations() const override { return ui::orientationMaskPortrait; }

  // Frames, on "VideoQueue".
  void captureOutput(capture::VideoDataOutput& output, const capture::SampleBuffer& sampleBuffer,
                     const capture::CaptureConnection& connection) override;
  // Photos, on the main queue.
  void photoOutputDidFinishProcessingPhoto(capture::PhotoOutput& output, const capture::CapturePhoto& photo,
                                           const std::optional<foundation::PlatformError>& error) override;

  // The actions, as the controls send them.
  void ActionCapture(ui::Control& sender);
  void ActionFlash(ui::Control& sender);
  void ActionSave(ui::Control& sender);
  void presentCamera(ui::Control& sender);
  void btnAutoCaptureTap(ui::Control& sender);

  // The live corner validation for one image shown in a view of `frameSize` points: sets the
  // overlay's vertices (on the main thread) from a new detection, or the held outline while the
  // 500 ms window is open. Runs on the caller's thread.
  void updatePolygonWithImage(const graphics::Image& image, graphics::Size frameSize);

  // The entries by message name, for hosts that bind at run time: "initWithNibName:bundle:" and
  // "initWithCoder:" (a new screen), each property and outlet with its setter ("LastError" /
  // "setLastError:", "btnCapture" / "setBtnCapture:", ...), "sender:", the lifecycle hooks, the
  // actions, the frame and photo delegates, "updatePolygonWithImage:frameSize:" and
  // "prepareForSegue:sender:".
  // Entries run on the caller's thread; the screen expects the main thread, as for direct calls.
  static const runtime::MessageTable& messages();

  // Model loads that camera screens have asked for and that are still queued or running (the end
  // of the process waits for them).
  static int cornerEngineLoadsInFlight();

  // What the screen holds, for hosts and tests.
  std::shared_ptr<capture::CaptureSession> captureSession() const { return captureSession_; }
  std::optional<graphics::Rect> boundingRect() const;
  std::vector<graphics::Point> previousEdge() const { return throttle_.heldOutline(); }
  std::optional<graphics::Size> capturedFrameSize() const;
  graphics::Image orignalFrame() const;
  int cameraposition() const { return cameraposition_; }
  bool hasCornerDetectionEngine() const;
  // Live detections that frames have started and whose outline has not yet been applied on the main
  // queue: with none, the overlay shows the result of every frame shown so far.
  int detectionsUnderWay() const { return detectionsUnderWay_; }
  bool captureSound() const { return captureSound_; }
  // The user tapped the finishing control: the session ends by itself (once its message has gone).
  bool finishesSession() const { return finishesSession_; }
  const std::shared_ptr<CropImageController>& cropVC() const { return cropVC_; }
  const std::shared_ptr<ui::Button>& toggleCameraButton() const { return toggleCameraButton_; }
  std::shared_ptr<PolygonLiveView> polygonLiveView() const { return polygonLiveView_.lock(); }
  std::shared_ptr<ui::Button> btnCapture() const { return btnCapture_.lock(); }
  std::shared_ptr<ui::Button> btnCancel() const { return btnCancel_.lock(); }
  std::shared_ptr<ui::Button> btnToggleFlash() const { return btnToggleFlash_.lock(); }
  std::shared_ptr<ui::ImageView> capturedImage() const { return capturedImage_.lock(); }
  std::shared_ptr<ui::ImageView> flashImage() const { return flashImage_.lock(); }

 private:
  // Set-up and lifecycle.
  std::string missingOutlet() const;
  void loadCornerEngineAsync();
  bool setupCaptureSession();
  bool failSetup(const char* error, const char* toast);
  void resetCaptureSettings();
  // Puts the guide on the overlay (and into boundingRect); with `keepOutline` the overlay keeps
  // the outline it shows.
  void resetGuidePolygon(bool live, bool keepOutline = false);
  graphics::Rect guideRect() const;
  // What the points of a live outline are relative to.
  struct OutlineGeometry {
    graphics::Rect guide;
    graphics::Rect overlay;
    graphics::Rect imageView;
    bool operator==(const OutlineGeometry&) const = default;
  };
  OutlineGeometry outlineGeometry() const;
  void updateFlashIcon();
  void installToggleCameraButton();
  // Without a choice for late frames the output keeps the platform's default.
  void attachVideoOutput(std::optional<bool> discardLateFrames);
  // Starts the camera on the background queue; the main thread hears when the start is over
  // (cameraStartEnded), whether the camera then runs or not.
  void startSessionInBackground();
  void cameraStartEnded();
  void stopSession();
  friend class CornerEngineAnswer;
  void onEngineReady(services::CornerInferenceEngine& engine);
  void onEngineFailed(const foundation::PlatformError& error);

  // Frames.
  // Whether the camera that filmed a frame is the session's camera now (main thread).
  bool filmsNow(const capture::CaptureConnection& connection) const;
  void makePreviewFrame(const std::shared_ptr<const graphics::Bitmap>& pixels);
  void updatePolygonFromFrame();
  void refreshPreview();
  // The live corner validation of an image that `camera` filmed.
  void updatePolygon(const graphics::Image& image, graphics::Size frameSize, LiveCornerThrottle::CameraSwitchCount camera);
  // Outlines reach the overlay only while the camera whose frame they were found on still films.
  void setOverlayVertices(std::vector<graphics::Point> vertices, LiveCornerThrottle::CameraSwitchCount camera);
  // The outline on the overlay is a place on the last camera's frames: the next camera shows the
  // guide until its own first detection.
  void showGuideForNextCamera();

  // Photos. A photo is prepared off the main thread from what the screen showed when it arrived,
  // and the review screen is made from the result on the main thread.
  struct PhotoFitting {
    graphics::Size previewSize;  // the camera view the photo is cut to
    graphics::Size shownSize;    // the image view the outline's points belong to
    std::optional<double> videoAspect;
    services::CroppingType cropping;
    services::ColorModes colorMode;
  };
  struct PreparedPhoto {
    std::optional<graphics::Image> photo;   // upright, grey when asked; absent when dropped
    std::optional<graphics::Image> fitted;  // cut to the camera view's shape, when it could be
    std::string failure;                    // why the photo was dropped
  };
  // With the capture sound off the audio session is held active from the shutter until the photo
  // arrives, which silences the shutter; a refusal is printed and the photo is taken all the same.
  void setAudioSessionActive(bool active);
  void activateAudioSession() { setAudioSessionActive(true); }
  void deactivateAudioSession() { setAudioSessionActive(false); }
  // Asks the photo output for the photo the shutter was pressed for.
  void requestPhoto();
  void handlePhoto(std::vector<std::uint8_t> data);
  PreparedPhoto preparePhoto(const std::vector<std::uint8_t>& data, const PhotoFitting& fitting);
  void presentReview(PreparedPhoto prepared);
  void abandonPhoto(const std::string& reason);
  std::shared_ptr<CropImageController> makeReviewScreen();
  void fillReviewScreen(CropImageController& review, const graphics::Image& photo,
                        const std::optional<graphics::Image>& fitted);
  static std::optional<graphics::Image> fitPhoto(const graphics::Image& photo, const PhotoFitting& fitting);

  // Controls and finishing.
  void setControlsEnabled(bool enabled);
  // While a photo is under way, a review screen is on top, or the user chose to leave: the shutter
  // and the camera switch answer nothing.
  bool busyForControls() const;
  void setTorch(bool on);
  void completeCaptureAfterToast();
  void completeFromReview();
  void restartSession();
  // Ends the session once, however the screen leaves: the end callback gets the pages saved so
  // far and the page count starts again from 0.
  void closeSession();
  void endSession(bool animated);
  std::optional<std::vector<graphics::Point>> detectGuidedCorners(const graphics::Image& image, graphics::Size frameSize);

  std::weak_ptr<ui::View> middleView_;
  std::weak_ptr<ui::View> borderView_;
  std::weak_ptr<ui::Button> btnCapture_;
  std::weak_ptr<ui::Button> btnCancel_;
  std::weak_ptr<ui::Button> btnToggleFlash_;
  std::weak_ptr<PolygonLiveView> polygonLiveView_;
  std::weak_ptr<ui::View> RectangleView_;
  std::weak_ptr<ui::View> topView_;
  std::weak_ptr<ui::View> previewView_;
  std::weak_ptr<ui::View> bottomView_;
  std::weak_ptr<ui::ImageView> capturedImage_;
  std::weak_ptr<ui::ImageView> flashImage_;
  std::weak_ptr<ui::ImageView> saveImage_;
  std::weak_ptr<ui::Label> saveLabel_;

  // What the detection threads read: the latest frame with the size of the view that shows it and
  // the camera that filmed it, the guide and the engine. Written on the main thread (and the grey
  // frame on "VideoQueue").
  mutable std::mutex detectionInputMutex_;
  graphics::Image orignalFrame_;
  LiveCornerThrottle::CameraSwitchCount frameCamera_ = 0;
  std::optional<graphics::Size> capturedFrameSize_;
  std::optional<graphics::Rect> boundingRect_;
  services::CornerInferenceEngine* cornerDetectionEngine_ = nullptr;

  // Width / height of the upright video frames, before they are cut to the view's shape.
  std::optional<double> videoAspect_;
  LiveCornerThrottle throttle_;
  std::atomic<int> detectionsUnderWay_{0};
  // The geometry of the last layout pass that put the guide on the overlay on the live road; none
  // before the first one and after an appearance.
  std::optional<OutlineGeometry> liveOutlineGeometry_;
  std::shared_ptr<CropImageController> cropVC_;
  std::weak_ptr<ui::ViewController> ownerViewController_;
  std::shared_ptr<capture::CaptureSession> captureSession_;
  std::shared_ptr<capture::PhotoOutput> cameraOutput_;
  std::optional<capture::PhotoSettings> captureSettings_;
  std::shared_ptr<dispatch::Queue> videoQueue_;
  std::shared_ptr<ui::Button> toggleCameraButton_;
  int cameraposition_ = 1;
  capture::AudioSession& audioSession_;
  bool captureSound_;
  bool loaded_ = false;       // all outlets were connected when the view loaded
  bool setupFailed_ = false;  // the session has no camera behind it
  bool finishesSession_ = false;
  // From an accepted shutter press until its photo reaches a review screen or is given up.
  bool photoUnderWay_ = false;
  // Camera starts queued on the background queue whose end the main thread has not heard yet.
  int cameraStartsUnderWay_ = 0;
  // The shutter was pressed while the camera's start was still on its way: the photo is taken as
  // soon as the camera runs.
  bool photoAwaitsCamera_ = false;
  // Set once the session has ended. The camera's starts on the background queue read it too: one
  // asked for before the end (by the review screen leaving) must not leave the camera running.
  std::shared_ptr<std::atomic<bool>> sessionClosed_ = std::make_shared<std::atomic<bool>>(false);
  // The live outline on screen when the shutter was pressed: the page is cut along it, whatever
  // detection hands over while the photo is being taken.
  std::optional<std::vector<graphics::Point>> shutterOutline_;
};

// Makes "CaptureImageController" known to storyboards (and the views its scene uses); safe to
// call repeatedly.
DOBRELANT_EXPORT void registerCaptureImageScreenClass();

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
