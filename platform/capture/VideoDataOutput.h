#pragma once
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/capture/CaptureOutput.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

// A frame as the video output hands it over: the sensor pixels (the pixel buffer), if any.
struct SampleBuffer {
  std::shared_ptr<const graphics::Bitmap> pixelBuffer;
  double presentationTime = 0;
};

class VideoDataOutput;

class VideoDataOutputSampleBufferDelegate {
 public:
  virtual ~VideoDataOutputSampleBufferDelegate() = default;
  virtual void captureOutput(VideoDataOutput& output, const SampleBuffer& sampleBuffer,
                             const CaptureConnection& connection) = 0;
};

// Hands every frame to its delegate on the delegate's queue. Frames that arrive while the
// delegate is still busy with an earlier one are dropped when alwaysDiscardsLateVideoFrames is
// on (the platform's default), queued otherwise. The delegate is held weakly.
class VideoDataOutput : public CaptureOutput, public std::enable_shared_from_this<VideoDataOutput> {
 public:
  void setSampleBufferDelegate(std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate, dispatch::Queue& queue);
  bool alwaysDiscardsLateVideoFrames() const { return discardLate_; }
  void setAlwaysDiscardsLateVideoFrames(bool discard) { discardLate_ = discard; }
  std::uint64_t droppedFrames() const { return dropped_; }
  // Frames whose delegate call has returned. With droppedFrames() it tells a watcher that the
  // delegate is done with every frame the output was given.
  std::uint64_t handedOverFrames() const { return handedOver_; }

 protected:
  void receive(const CaptureFrame& frame) override;

 private:
  std::mutex mutex_;
  std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate_;
  std::shared_ptr<dispatch::Queue> queue_;
  std::atomic<bool> discardLate_{true};
  std::atomic<int> inFlight_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> handedOver_{0};
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
