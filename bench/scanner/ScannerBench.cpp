// The scanner screen at 1920 x 1080: what each video frame costs it, what reading a frame for codes
// costs the metadata output, how many frames the screen takes per second while codes are read
// beside it, and the real time from a code entering the view to the result panel on screen.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/capture/CaptureInput.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/MetadataOutput.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/capture/VirtualCamera.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/scanner/ScannerViewController.h"
#include "services/codes/OpticalCodeGenerator.h"
#include "services/imghelper/ImgHelper.h"

namespace {

using namespace dobrelant;
using namespace std::chrono_literals;

// The camera rig films 1920 x 1080 pictures with its sensor set upright, so that making a frame
// costs the rig a copy and no turn: the figures below are the screen's and the reader's, not the
// virtual camera's (BM_VirtualCameraFrame shows what the rig itself costs).
constexpr graphics::Size kUpright{1920, 1080};
const std::vector<capture::MetadataObjectType> kTypes{capture::MetadataObjectType::qr,
                                                      capture::MetadataObjectType::code128,
                                                      capture::MetadataObjectType::ean13,
                                                      capture::MetadataObjectType::ean8};

// A page on a desk, turned by 10 degrees, with a QR code in its middle (or none).
graphics::Image deskScene(bool withCode) {
  const auto code = services::OpticalCodeGenerator().GenerateQRCode("https://example.org/scan?bench=1");
  return graphics::ImageRenderer(kUpright, {.scale = 1, .opaque = true}).image([&](graphics::RendererContext& c) {
    c.fill({{0, 0}, kUpright}, {0.45, 0.42, 0.4, 1});
    c.translate(kUpright.width / 2, kUpright.height / 2);
    c.rotate(10 * 3.14159265 / 180);
    c.fill({{-560, -400}, {1120, 800}}, graphics::Color::white());
    if (withCode && code) c.draw(*code, {{-250, -250}, {500, 500}});
  });
}

// The camera shows the desk until `showCode` is set, then the page with the code.
struct BenchCamera {
  std::shared_ptr<std::atomic<bool>> showCode = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<capture::VirtualCamera> camera;
  explicit BenchCamera(double frameRate) {
    const auto empty = deskScene(false);
    const auto coded = deskScene(true);
    capture::VirtualCamera::Options options;
    options.frameRate = frameRate;
    options.sensorOrientation = graphics::Orientation::up;
    camera = std::make_shared<capture::VirtualCamera>(
        [empty, coded, flag = showCode](std::uint64_t) { return flag->load() ? coded : empty; }, options);
  }
};

capture::SampleBuffer sensorFrame(bool withCode) {
  BenchCamera source(30);
  source.showCode->store(withCode);
  return {std::make_shared<const graphics::Bitmap>(*source.camera->captureFrame()), 0};
}

// Real time from the first frame with the code to the result panel on screen, at a screen scale of
// 1 and of 3 (the image that marks the code is drawn at the screen scale).
void BM_CodeToPanel(benchmark::State& state) {
  ui::Window window({390, 844}, static_cast<double>(state.range(0)));
  auto host = std::make_shared<ui::ViewController>();
  window.setRootViewController(host);
  window.makeKeyAndVisible();
  for (auto _ : state) {
    BenchCamera source(30);
    capture::CaptureDevice::setAvailableDevices({source.camera});
    auto scanner = std::make_shared<screens::ScannerViewController>();
    host->present(scanner, false);
    dispatch::MainLoop::pumpUntil([] { return false; }, 300ms);  // the empty desk streams
    const auto start = std::chrono::steady_clock::now();
    source.showCode->store(true);
    const bool shown = dispatch::MainLoop::pumpUntil([&] { return scanner->popupView() != nullptr; }, 10s);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!shown) {
      const std::string why = std::string("no panel; session ") +
                              (scanner->captureSession() && scanner->captureSession()->isRunning() ? "running" : "stopped") +
                              (scanner->lastCapturedImage() ? ", frames arrive" : ", no frame") +
                              (scanner->highlightView() && !scanner->highlightView()->isHidden() ? ", outlined" : "") +
                              ", outputs " + std::to_string(scanner->captureSession()->outputs().size()) + ", types " +
                              [&] {
                                for (const auto& o : scanner->captureSession()->outputs()) {
                                  if (auto m = std::dynamic_pointer_cast<capture::MetadataOutput>(o)) {
                                    return std::to_string(m->metadataObjectTypes().size());
                                  }
                                }
                                return std::string("none");
                              }() + ", codes in last frame " +
                              std::to_string(capture::readCodes(*scanner->lastCapturedImage()->bitmap(), kTypes).size());
      state.SkipWithError(why.c_str());
      break;
    }
    state.SetIterationTime(took.count());
    scanner->cancelScanning();
    dispatch::MainLoop::pumpUntil([&] { return host->presentedViewController() == nullptr; }, 2s);
    capture::CaptureDevice::setAvailableDevices({});
  }
}
BENCHMARK(BM_CodeToPanel)->ArgName("scale")->Arg(1)->Arg(3)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the camera rig spends on one frame (on the session's queue, not the screen's).
void BM_VirtualCameraFrame(benchmark::State& state) {
  BenchCamera source(30);
  source.showCode->store(true);
  for (auto _ : state) benchmark::DoNotOptimize(source.camera->captureFrame());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VirtualCameraFrame)->Unit(benchmark::kMillisecond);

// The screen's work for one video frame: render it into a new image and keep it.
void BM_ScannerFrame(benchmark::State& state) {
  auto scanner = std::make_shared<screens::ScannerViewController>();
  capture::VideoDataOutput output;
  const auto frame = sensorFrame(true);
  for (auto _ : state) scanner->captureOutput(output, frame, {});
  benchmark::DoNotOptimize(scanner->lastCapturedImage());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScannerFrame)->Unit(benchmark::kMillisecond);

// The metadata output's work for one frame: read it for the four code types.
void BM_ReadCodesInFrame(benchmark::State& state) {
  const auto frame = sensorFrame(state.range(0) != 0);
  std::size_t found = 0;
  for (auto _ : state) found = capture::readCodes(*frame.pixelBuffer, kTypes).size();
  if (found != static_cast<std::size_t>(state.range(0))) state.SkipWithError("unexpected number of codes");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadCodesInFrame)->ArgName("codes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Frames the screen takes per second from a 60 fps camera while the metadata output reads codes
// from the same frames on its own queue (a code stays in view; nobody stops the session).
class CountingFrames : public capture::VideoDataOutputSampleBufferDelegate {
 public:
  explicit CountingFrames(std::shared_ptr<screens::ScannerViewController> scanner) : scanner_(std::move(scanner)) {}
  void captureOutput(capture::VideoDataOutput& output, const capture::SampleBuffer& buffer,
                     const capture::CaptureConnection& connection) override {
    scanner_->captureOutput(output, buffer, connection);
    ++frames;
  }
  std::atomic<int> frames{0};

 private:
  std::shared_ptr<screens::ScannerViewController> scanner_;
};

class CountingReports : public capture::MetadataOutputObjectsDelegate {
 public:
  void metadataOutput(capture::MetadataOutput&, const capture::MetadataObjects& objects,
                      const capture::CaptureConnection&) override {
    if (!objects.empty()) ++reports;
  }
  std::atomic<int> reports{0};
};

void BM_LiveFramesWithCodeInView(benchmark::State& state) {
  BenchCamera source(60);
  source.showCode->store(true);
  auto scanner = std::make_shared<screens::ScannerViewController>();
  auto frames = std::make_shared<CountingFrames>(scanner);
  auto reports = std::make_shared<CountingReports>();
  auto videoQueue = dispatch::Queue::makeSerial("videoQueue");
  auto reportQueue = dispatch::Queue::makeSerial("reports");
  auto session = capture::CaptureSession::make();
  session->addInput(capture::CaptureDeviceInput::make(source.camera));
  auto video = std::make_shared<capture::VideoDataOutput>();
  video->setSampleBufferDelegate(frames, *videoQueue);
  session->addOutput(video);
  auto metadata = std::make_shared<capture::MetadataOutput>();
  session->addOutput(metadata);
  metadata->setMetadataObjectsDelegate(reports, *reportQueue);
  metadata->setMetadataObjectTypes(kTypes);
  for (auto _ : state) {
    const int before = frames->frames;
    const int reportsBefore = reports->reports;
    session->startRunning();
    std::this_thread::sleep_for(2s);
    session->stopRunning();
    state.counters["frames_per_s"] = (frames->frames - before) / 2.0;
    state.counters["code_reports_per_s"] = (reports->reports - reportsBefore) / 2.0;
  }
  state.counters["dropped_frames"] = static_cast<double>(video->droppedFrames());
}
BENCHMARK(BM_LiveFramesWithCodeInView)->Iterations(1)->Unit(benchmark::kMillisecond);

// The service call that turns the kept frame upright for the panel.
void BM_RotateBitmapForPanel(benchmark::State& state) {
  const graphics::Image frame(sensorFrame(true).pixelBuffer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(services::ImgHelper::shared().RotateBitmap(frame, services::ImageOrientation::right));
  }
}
BENCHMARK(BM_RotateBitmapForPanel)->Unit(benchmark::kMillisecond);

// The screen's work on the main thread once a code is reported: outline, stop, and the panel with
// the kept frame turned upright and marked (at a screen scale of 1 and of 3).
void BM_CodeReportToPanel(benchmark::State& state) {
  ui::Window window({390, 844}, static_cast<double>(state.range(0)));
  auto host = std::make_shared<ui::ViewController>();
  window.setRootViewController(host);
  window.makeKeyAndVisible();
  capture::CaptureDevice::setAvailableDevices({});
  auto scanner = std::make_shared<screens::ScannerViewController>();
  host->present(scanner, false);
  dispatch::MainLoop::drain();
  capture::VideoDataOutput video;
  scanner->captureOutput(video, sensorFrame(true), {});
  auto code = std::make_shared<capture::MachineReadableCodeObject>();
  code->stringValue = "https://example.org/scan?bench=1";
  code->bounds = {{100, 300}, {190, 190}};
  code->corners = {{100, 300}, {290, 300}, {290, 490}, {100, 490}};
  const capture::MetadataObjects report{code};
  capture::MetadataOutput metadata;
  for (auto _ : state) {
    scanner->metadataOutput(metadata, report, {});
    state.PauseTiming();
    if (!scanner->popupView()) state.SkipWithError("no panel");
    scanner->retryScanning();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CodeReportToPanel)->ArgName("scale")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
