#include <memory>
#include <string>

#include "platform/runtime/MessageTable.h"
#include "screens/scanner/ScannerViewController.h"

namespace dobrelant::screens {

const runtime::MessageTable& ScannerViewController::messages() {
  static const runtime::MessageTable table = [] {
    using Self = ScannerViewController;
    runtime::MessageTable t;
    // The screen keeps no state from a nib or a coder; both make a fresh screen.
    t.add<std::shared_ptr<Self>(const std::string&, const std::string&)>(
        "initWithNibName:bundle:", [](const std::string&, const std::string&) { return std::make_shared<Self>(); });
    t.add<std::shared_ptr<Self>()>("initWithCoder:", [] { return std::make_shared<Self>(); });
    t.add<std::shared_ptr<ScannerViewControllerDelegate>(Self&)>("delegate", [](Self& s) { return s.delegate(); });
    t.add<void(Self&, std::weak_ptr<ScannerViewControllerDelegate>)>(
        "setDelegate:", [](Self& s, std::weak_ptr<ScannerViewControllerDelegate> d) { s.setDelegate(std::move(d)); });
    t.add<void(Self&)>("viewDidLoad", [](Self& s) { s.loadViewIfNeeded(); });
    t.add<void(Self&, bool)>("viewWillDisappear:", [](Self& s, bool animated) { s.viewWillDisappear(animated); });
    t.add<void(Self&, capture::VideoDataOutput&, const capture::SampleBuffer&, const capture::CaptureConnection&)>(
        "captureOutput:didOutputSampleBuffer:fromConnection:",
        [](Self& s, capture::VideoDataOutput& output, const capture::SampleBuffer& buffer,
           const capture::CaptureConnection& connection) { s.captureOutput(output, buffer, connection); });
    t.add<void(Self&, capture::MetadataOutput&, const capture::MetadataObjects&, const capture::CaptureConnection&)>(
        "captureOutput:didOutputMetadataObjects:fromConnection:",
        [](Self& s, capture::MetadataOutput& output, const capture::MetadataObjects& objects,
           const capture::CaptureConnection& connection) { s.metadataOutput(output, objects, connection); });
    t.add<void(Self&)>("retryScanning", [](Self& s) { s.retryScanning(); });
    t.add<void(Self&)>("completeScanning", [](Self& s) { s.completeScanning(); });
    t.add<void(Self&)>("cancelScanning", [](Self& s) { s.cancelScanning(); });
    return t;
  }();
  return table;
}

}  // namespace dobrelant::screens
