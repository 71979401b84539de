#include "platform/capture/VideoDataOutput.h"

#include "platform/capture/ReleaseElsewhere.h"

namespace dobrelant::capture {

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate,
                                              dispatch::Queue& queue) {
  std::lock_guard guard(mutex_);
  delegate_ = std::move(delegate);
  queue_ = queue.shared_from_this();
}

void VideoDataOutput::receive(const CaptureFrame& frame) {
  std::weak_ptr<VideoDataOutputSampleBufferDelegate> delegate;
  std::shared_ptr<dispatch::Queue> queue;
  {
    std::lock_guard guard(mutex_);
    delegate = delegate_;
    queue = queue_;
  }
  if (!queue || delegate.expired()) return;
  if (discardLate_ && inFlight_.load() > 0) {
    ++dropped_;
    return;
  }
  ++inFlight_;
  std::weak_ptr<VideoDataOutput> weakSelf = weak_from_this();
  queue->async([weakSelf, delegate, frame] {
    auto self = weakSelf.lock();
    if (!self) return;
    auto d = delegate.lock();
    if (d) d->captureOutput(*self, SampleBuffer{frame.pixels, frame.time}, frame.connection);
    --self->inFlight_;
    if (d) ++self->handedOver_;
    releaseElsewhere(std::move(self), std::move(d));  // either may own the delegate's queue
  });
}

}  // namespace dobrelant::capture
