#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/capture/CaptureSession.h"
#include "platform/capture/MetadataOutput.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/View.h"
#include "tests/capture/CodeScenes.h"
#include "tests/ui/Pixels.h"
#include "tests/support/VirtualTime.h"

using namespace dobrelant;
using namespace std::chrono_literals;
using capture::CaptureSession;

namespace {

// Counts frames on its queue; can hold the queue until released, like a slow screen.
class FrameCounter : public capture::VideoDataOutputSampleBufferDelegate {
 public:
  void captureOutput(capture::VideoDataOutput&, const capture::SampleBuffer& buffer,
                     const capture::CaptureConnection& connection) override {
    std::unique_lock lock(mutex);
    ++frames;
    onQueue = queue && queue->isCurrent();
    last = buffer;
    lastConnection = connection;
    changed.notify_all();
    changed.wait(lock, [this] { return !hold; });
  }
  void release() {
    std::lock_guard guard(mutex);
    hold = false;
    changed.notify_all();
  }
  int count() {
    std::lock_guard guard(mutex);
    return frames;
  }

  std::shared_ptr<dispatch::Queue> queue = dispatch::Queue::makeSerial("VideoQueue");
  std::mutex mutex;
  std::condition_variable changed;
  int frames = 0;
  bool hold = false;
  bool onQueue = false;
  capture::SampleBuffer last;
  capture::CaptureConnection lastConnection;
};

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::MainLoop::drain();
    dispatch::Clock::useVirtualTime(true);
    input = capture::CaptureDeviceInput::make(camera);
    session->addInput(input);
    video->setSampleBufferDelegate(counter, *counter->queue);
  }
  void TearDown() override {
    counter->release();
    session->stopRunning();
    dispatch::Clock::useVirtualTime(false);
  }
  bool waitFor(const std::function<bool()>& condition) { return dobrelant::testing::pumpUntil(condition); }
  // Moves the camera's clock on a frame at a time until the condition holds (the session's next
  // frame may not be scheduled yet when a condition on the previous one is met).
  bool framesUntil(const std::function<bool()>& condition) { return dobrelant::testing::advanceUntil(condition, 34ms); }

  std::shared_ptr<capture::VirtualCamera> camera = dobrelant::testing::cameraShowing(dobrelant::testing::redOverBlue(40, 60));
  std::shared_ptr<CaptureSession> session = CaptureSession::make();
  std::shared_ptr<capture::CaptureDeviceInput> input;
  std::shared_ptr<capture::VideoDataOutput> video = std::make_shared<capture::VideoDataOutput>();
  std::shared_ptr<FrameCounter> counter = std::make_shared<FrameCounter>();
};

TEST_F(Sessions, TakeOneCameraInputAndOneOutputOfEachKind) {
  auto second = capture::CaptureDeviceInput::make(camera);
  EXPECT_FALSE(session->canAddInput(input));   // already there
  EXPECT_FALSE(session->canAddInput(second));  // one camera at a time
  session->addInput(second);
  EXPECT_EQ(session->inputs().size(), 1u);

  auto photo = std::make_shared<capture::PhotoOutput>();
  auto otherPhoto = std::make_shared<capture::PhotoOutput>();
  EXPECT_TRUE(session->canAddOutput(photo));
  session->addOutput(photo);
  EXPECT_FALSE(session->canAddOutput(otherPhoto));
  EXPECT_TRUE(session->canAddOutput(video));
  session->addOutput(video);
  EXPECT_TRUE(session->canAddOutput(std::make_shared<capture::MetadataOutput>()));
  EXPECT_EQ(photo->session(), session);

  session->removeOutput(photo);
  EXPECT_EQ(photo->session(), nullptr);
  EXPECT_TRUE(session->canAddOutput(otherPhoto));
  session->removeInput(input);
  EXPECT_TRUE(session->inputs().empty());
  EXPECT_TRUE(session->canAddInput(second));
  EXPECT_EQ(session->device(), nullptr);
}

TEST_F(Sessions, DeliverUprightableFramesOnTheDelegatesQueueAtTheFrameRate) {
  session->addOutput(video);
  session->startRunning();
  EXPECT_TRUE(session->isRunning());
  ASSERT_TRUE(waitFor([&] { return counter->count() >= 1; }));
  ASSERT_TRUE(framesUntil([&] { return counter->count() >= 2; }));
  EXPECT_TRUE(counter->onQueue);
  ASSERT_TRUE(counter->last.pixelBuffer);
  EXPECT_EQ(counter->last.pixelBuffer->width, 60);
  EXPECT_EQ(counter->lastConnection.sensorOrientation, graphics::Orientation::right);
  EXPECT_EQ(counter->lastConnection.position, capture::DevicePosition::back);
  // Shown with its orientation tag, the frame is the picture the camera looks at.
  auto view = ui::View::make<ui::View>(graphics::Rect{{0, 0}, {40, 60}});
  auto preview = std::make_shared<capture::VideoPreviewLayer>(session);
  preview->frame = view->bounds();
  view->layer().addSublayer(preview);
  const auto shown = ui::renderView(*view);
  EXPECT_EQ(dobrelant::testing::pixelAt(shown, 20, 10), (dobrelant::testing::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(dobrelant::testing::pixelAt(shown, 20, 50), (dobrelant::testing::Rgba{0, 0, 255, 255}));
}

TEST_F(Sessions, StopBlocksUntilNoFurtherFrameIsHandedOn) {
  session->addOutput(video);
  session->startRunning();
  ASSERT_TRUE(waitFor([&] { return counter->count() >= 1; }));
  session->stopRunning();
  EXPECT_FALSE(session->isRunning());
  const auto delivered = camera->framesDelivered();
  dispatch::Clock::advance(1s);  // ticks due while stopped reach the session's queue and do nothing
  session->startRunning();       // its first frame queues behind them
  ASSERT_TRUE(waitFor([&] { return counter->count() >= 2; }));
  EXPECT_EQ(camera->framesDelivered(), delivered + 1);
}

TEST_F(Sessions, FramesArrivingWhileTheDelegateIsBusyAreDropped) {
  counter->hold = true;
  session->addOutput(video);
  session->startRunning();
  ASSERT_TRUE(waitFor([&] { return counter->count() == 1; }));
  ASSERT_TRUE(framesUntil([&] { return camera->framesDelivered() >= 6; }));
  EXPECT_GE(video->droppedFrames(), 4u);
  EXPECT_EQ(counter->count(), 1);
  EXPECT_EQ(video->handedOverFrames(), 0u) << "a frame the delegate still works on counts as handed over";
  counter->release();
  ASSERT_TRUE(framesUntil([&] { return counter->count() >= 2; }));
  session->stopRunning();
  // Every frame the camera gave is accounted for: handed over, or dropped.
  EXPECT_TRUE(waitFor([&] { return video->handedOverFrames() + video->droppedFrames() == camera->framesDelivered(); }));
}

TEST_F(Sessions, WithLateFramesKeptEveryFrameReachesTheDelegate) {
  video->setAlwaysDiscardsLateVideoFrames(false);
  counter->hold = true;
  session->addOutput(video);
  session->startRunning();
  ASSERT_TRUE(waitFor([&] { return counter->count() == 1; }));
  ASSERT_TRUE(framesUntil([&] { return camera->framesDelivered() >= 4; }));
  session->stopRunning();
  const int delivered = static_cast<int>(camera->framesDelivered());
  counter->release();
  ASSERT_TRUE(waitFor([&] { return counter->count() == delivered; }));
  EXPECT_EQ(video->droppedFrames(), 0u);
  EXPECT_TRUE(waitFor([&] { return video->handedOverFrames() == camera->framesDelivered(); }));
}

TEST_F(Sessions, APreviewFitsThePictureAndMapsSensorPointsIntoIt) {
  session->addOutput(video);
  session->startRunning();
  ASSERT_TRUE(waitFor([&] { return session->latestFrame().has_value(); }));
  capture::VideoPreviewLayer preview(session);
  preview.frame = {{0, 0}, {100, 100}};
  const auto video = preview.videoRect();
  EXPECT_NEAR(video.minX(), 100.0 / 6, 1e-9);
  EXPECT_NEAR(video.width(), 200.0 / 3, 1e-9);
  EXPECT_NEAR(video.height(), 100, 1e-9);
  // The sensor's top-left is the picture's top-right for a camera that delivers frames tagged right.
  const auto p = preview.layerPointForCaptureDevicePoint({0, 0});
  EXPECT_NEAR(p.x, 100.0 / 6 + 200.0 / 3, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
}

}  // namespace
