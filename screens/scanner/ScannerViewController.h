#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/MetadataOutput.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Export.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "screens/scanner/LatestFrame.h"
#include "screens/scanner/ScannerViewControllerDelegate.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::runtime {
class MessageTable;
}

namespace dobrelant::screens {

// A screen that reads one QR, Code 128, EAN-13 or EAN-8 code from the default camera. It shows the
// live preview; at the first code it stops the camera, outlines the code and opens a panel with
// the last frame (the code's area marked), the text and three buttons: "Retry" scans again,
// "Completed" closes the screen and hands the text to the delegate, "Cancel" closes it without a
// result.
//
// How a host drives it: make one with std::make_shared, set a delegate (held weakly, so the host
// keeps it alive), then push it onto a ui::NavigationController or present it from a controller
// on screen. Closing pops it off its navigation stack, or dismisses it when it was presented. The
// camera is the platform's default device (capture::CaptureDevice::setAvailableDevices installs
// virtual cameras). Tests pump the main queue while the session's frames arrive, find the panel as
// popupView() and tap its buttons, or call the three actions directly.
class DOBRELANT_EXPORT ScannerViewController : public ui::ViewController,
                                               public capture::VideoDataOutputSampleBufferDelegate,
                                               public capture::MetadataOutputObjectsDelegate {
 public:
  ScannerViewController();
  ~ScannerViewController() override;

  // The entries by message name ("delegate", "setDelegate:", "retryScanning", ...), for hosts
  // that bind by name; instance entries take the screen first.
  static const runtime::MessageTable& messages();

  std::shared_ptr<ScannerViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScannerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::shared_ptr<capture::CaptureSession>& captureSession() const { return captureSession_; }
  const std::shared_ptr<capture::VideoPreviewLayer>& previewLayer() const { return previewLayer_; }
  // The most recent camera frame as rendered on the video queue (any thread).
  std::optional<graphics::Image> lastCapturedImage() const { return lastCapturedImage_.load(); }
  const std::optional<std::string>& detectedCode() const { return detectedCode_; }
  const std::shared_ptr<ui::View>& highlightView() const { return highlightView_; }
  // The result panel while it is shown, else null.
  const std::shared_ptr<ui::View>& popupView() const { return popupView_; }
  const std::shared_ptr<ui::Label>& detectedCodeLabel() const { return detectedCodeLabel_; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // Each camera frame, on the queue "videoQueue": kept as the image the result panel shows.
  void captureOutput(capture::VideoDataOutput& output, const capture::SampleBuffer& sampleBuffer,
                     const capture::CaptureConnection& connection) override;
  // The codes found in a frame, on the main queue.
  void metadataOutput(capture::MetadataOutput& output, const capture::MetadataObjects& objects,
                      const capture::CaptureConnection& connection) override;

  // The actions of the panel's buttons (main thread).
  void retryScanning();
  void completeScanning();
  void cancelScanning();

 protected:
  void setupScannerSession();
  void setupPreviewLayer();
  void setupHighlightView();
  // The frame image with the preview rectangle `rect` marked; nothing without an image.
  std::optional<graphics::Image> markCodeRegion(const std::optional<graphics::Image>& image,
                                                const graphics::Rect& rect);
  void showResultPopup(const std::string& text, const graphics::Rect& rect);
  void drawCodeOutline(const std::vector<graphics::Point>& corners);
  void stopScannerSession();
  void startScannerSession();

 private:
  // The frame for the panel: the last one turned upright, or a placeholder of the frame's size.
  graphics::Image panelFrame();
  void leave();

  std::weak_ptr<ScannerViewControllerDelegate> delegate_;
  std::shared_ptr<capture::CaptureSession> captureSession_;
  std::shared_ptr<capture::VideoPreviewLayer> previewLayer_;
  LatestFrame lastCapturedImage_;
  std::optional<std::string> detectedCode_;
  std::shared_ptr<ui::View> highlightView_;
  std::shared_ptr<ui::View> popupView_;
  std::shared_ptr<ui::Label> detectedCodeLabel_;
  std::string lastDetectedCode_;
  std::shared_ptr<dispatch::Queue> videoQueue_;
  // The time of the last frame before the camera stopped: reports of frames up to it were on
  // their way when a scan ended and must not count in the next one.
  std::optional<double> endedScanFrameTime_;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END
