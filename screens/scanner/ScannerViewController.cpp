/*
 * Runs a camera session that looks for QR, Code 128, EAN-13 and EAN-8 codes under a preview layer.
 * Video frames arrive on a serial queue and only update lastCapturedImage_. Code reports arrive on
 * the main queue, and the first usable one outlines the code, stops the session and shows a result
 * panel. The panel shows the stored frame, rotated and marked where the code was. Retry removes
 * the panel and restarts the camera, Completed leaves and then hands the code text to the
 * delegate, and Cancel only leaves.
 */
#include "screens/scanner/ScannerViewController.h"

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureInput.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Path.h"
#include "screens/scanner/CodeRegionMark.h"
#include "screens/scanner/ScannerResultPanel.h"
#include "services/core/ImgException.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::screens {

namespace {

constexpr graphics::Color kOutlineColor{1, 0, 0, 0.6};
constexpr double kOutlineWidth = 2;

const std::vector<capture::MetadataObjectType> kScannedCodeTypes{
    capture::MetadataObjectType::qr, capture::MetadataObjectType::code128, capture::MetadataObjectType::ean13,
    capture::MetadataObjectType::ean8};

}  // namespace

ScannerViewController::ScannerViewController() {
  registerAction("retryScanning", [this](ui::Control&) { retryScanning(); });
  registerAction("completeScanning", [this](ui::Control&) { completeScanning(); });
  registerAction("cancelScanning", [this](ui::Control&) { cancelScanning(); });
}

ScannerViewController::~ScannerViewController() = default;

void ScannerViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  detectedCodeLabel_ = std::make_shared<ui::Label>();
  styleCodeLabel(*detectedCodeLabel_);
  navigationItem().hidesBackButton = true;
  // The session comes first because the preview layer is built from captureSession_.
  setupScannerSession();
  setupPreviewLayer();
  setupHighlightView();
}

void ScannerViewController::viewWillDisappear(bool animated) { ui::ViewController::viewWillDisappear(animated); }

void ScannerViewController::setupScannerSession() {
  captureSession_ = capture::CaptureSession::make();
  auto device = capture::CaptureDevice::defaultDevice();
  // Without a camera or an input the session keeps no outputs and is never started, though the
  // preview layer is still built on it.
  if (!device) return;
  auto input = capture::CaptureDeviceInput::make(device);
  if (!input || !captureSession_->canAddInput(input)) return;
  captureSession_->addInput(input);

  auto self = std::dynamic_pointer_cast<ScannerViewController>(shared_from_this());
  auto metadataOutput = std::make_shared<capture::MetadataOutput>();
  if (captureSession_->canAddOutput(metadataOutput)) {
    captureSession_->addOutput(metadataOutput);
    metadataOutput->setMetadataObjectsDelegate(self, dispatch::Queue::main());
    metadataOutput->setMetadataObjectTypes(kScannedCodeTypes);
  }

  videoQueue_ = dispatch::Queue::makeSerial("videoQueue");
  auto videoOutput = std::make_shared<capture::VideoDataOutput>();
  // The per-frame redraw runs on this serial queue, off the main thread, and its results cross
  // back only through lastCapturedImage_.
  videoOutput->setSampleBufferDelegate(self, *videoQueue_);
  if (captureSession_->canAddOutput(videoOutput)) captureSession_->addOutput(videoOutput);

  captureSession_->startRunning();
}

void ScannerViewController::setupPreviewLayer() {
  previewLayer_ = std::make_shared<capture::VideoPreviewLayer>(captureSession_);
  previewLayer_->frame = view()->bounds();
  previewLayer_->videoGravity = capture::VideoGravity::resizeAspect;
  view()->layer().addSublayer(previewLayer_);
}

void ScannerViewController::setupHighlightView() {
  highlightView_ = std::make_shared<ui::View>();
  highlightView_->setBackgroundColor(graphics::Color{1, 0, 0, 1});
  highlightView_->setHidden(true);
  view()->addSubview(highlightView_);
}

void ScannerViewController::captureOutput(capture::VideoDataOutput&, const capture::SampleBuffer& sampleBuffer,
                                          const capture::CaptureConnection&) {
  const auto& pixels = sampleBuffer.pixelBuffer;
  if (!pixels) return;
  const graphics::Image frame(pixels);
  const graphics::Size extent{static_cast<double>(pixels->width), static_cast<double>(pixels->height)};
  // The buffer is redrawn at scale 1 into an image of its own pixel size. An empty render leaves
  // the previous frame stored.
  auto rendered = graphics::ImageRenderer(extent, {.scale = 1, .opaque = false})
                      .image([&](graphics::RendererContext& context) { context.draw(frame, {{0, 0}, extent}); });
  if (!rendered.empty()) lastCapturedImage_.store(std::move(rendered));
}

void ScannerViewController::metadataOutput(capture::MetadataOutput&, const capture::MetadataObjects& objects,
                                           const capture::CaptureConnection&) {
  // Once a code has been taken the scan is over until "Retry"; reports that were already on their
  // way when the camera stopped must not replace the result that is shown.
  if (popupView_) return;
  // An empty report hides the outline only.
  if (objects.empty()) {
    if (highlightView_) highlightView_->setHidden(true);
    return;
  }
  const auto* code = dynamic_cast<const capture::MachineReadableCodeObject*>(objects.front().get());
  if (!code || !code->stringValue || !previewLayer_) return;
  // Reports timed at or before the frame recorded at the last stop are dropped, so a code still in
  // flight from before a Retry cannot end the new scan at once.
  if (endedScanFrameTime_ && code->time <= *endedScanFrameTime_) return;
  // Converts the code's corners and bounds into preview layer coordinates, which the outline and
  // previewRectInImage expect.
  const auto converted = previewLayer_->transformedMetadataObject(*code);
  const auto* placed = dynamic_cast<const capture::MachineReadableCodeObject*>(converted.get());
  if (!placed) return;
  highlightView_->setHidden(false);
  drawCodeOutline(placed->corners);
  stopScannerSession();
  detectedCode_ = *code->stringValue;
  showResultPopup(*code->stringValue, placed->bounds);
}

void ScannerViewController::drawCodeOutline(const std::vector<graphics::Point>& corners) {
  if (corners.empty()) return;
  auto outline = std::make_shared<ui::ShapeLayer>();
  outline->path = ui::Path::polygon(corners);
  outline->fillColor = graphics::Color::clear();
  outline->strokeColor = kOutlineColor;
  outline->lineWidth = kOutlineWidth;
  auto& layer = highlightView_->layer();
  layer.removeAllSublayers();
  layer.addSublayer(outline);
  highlightView_->setFrame(highlightView_->bounds());
  highlightView_->setHidden(false);
}

graphics::Image ScannerViewController::panelFrame() {
  // The stored frame is rotated right by the image helper; a rotation error falls through to a
  // plain image.
  if (auto frame = lastCapturedImage()) {
    try {
      return services::ImgHelper::shared().RotateBitmap(*frame, services::ImageOrientation::right);
    } catch (const services::ImgException&) {
      // The placeholder below keeps the panel and its buttons usable.
    }
  }
  auto latest = captureSession_ ? captureSession_->latestFrame() : std::nullopt;
  // Height and width are swapped, so a 1920×1080 buffer gives a plain 1080×1920 image, matching
  // the rotated frame.
  if (latest && latest->pixels) return placeholderFrame({double(latest->pixels->height), double(latest->pixels->width)});
  return placeholderFrame(previewLayer_ ? previewLayer_->videoRect().size : view()->bounds().size);
}

std::optional<graphics::Image> ScannerViewController::markCodeRegion(const std::optional<graphics::Image>& image,
                                                                     const graphics::Rect& rect) {
  if (!image || image->empty()) return std::nullopt;
  // The rectangle is in preview coordinates, so it is measured against the area where the preview
  // draws the video, or against the whole view without a preview layer.
  const graphics::Rect video = previewLayer_ ? previewLayer_->videoRect() : view()->bounds();
  return markRegion(image, previewRectInImage(rect, video, image->size()));
}

void ScannerViewController::showResultPopup(const std::string& text, const graphics::Rect& rect) {
  detectedCodeLabel_->setText(text);
  auto image = markCodeRegion(panelFrame(), rect);
  // Only the panel view is kept; while it is set, metadataOutput ignores further reports.
  popupView_ = showScannerResultPanel(*this, detectedCodeLabel_, std::move(image)).panel;
}

void ScannerViewController::stopScannerSession() {
  if (!captureSession_) return;
  captureSession_->stopRunning();
  // Recording the last frame's time lets metadataOutput reject codes from frames taken before this
  // stop.
  if (auto last = captureSession_->latestFrame()) endedScanFrameTime_ = last->time;
}

void ScannerViewController::startScannerSession() {
  if (captureSession_) captureSession_->startRunning();
}

void ScannerViewController::retryScanning() {
  if (popupView_) popupView_->removeFromSuperview();
  // Clearing popupView_ lets metadataOutput accept codes again; endedScanFrameTime_ stays, so
  // reports older than the stop are still ignored.
  popupView_.reset();
  startScannerSession();
  if (highlightView_) highlightView_->setHidden(true);
}

void ScannerViewController::leave() {
  if (auto* navigation = navigationController()) {
    navigation->popViewController(true);
  } else {
    dismiss(true);
  }
}

void ScannerViewController::completeScanning() {
  stopScannerSession();
  // The text is read before leaving, and an empty string goes to the delegate when no code was
  // found.
  const std::string text = detectedCode_.value_or("");
  leave();
  // The delegate is held weakly, so the result is dropped if it is gone.
  if (auto receiver = delegate_.lock()) receiver->scannerViewController(*this, text);
}

void ScannerViewController::cancelScanning() {
  stopScannerSession();
  leave();
}

}  // namespace dobrelant::screens
