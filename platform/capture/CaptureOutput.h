#pragma once
#include <memory>
#include <string>

#include "platform/capture/CaptureDevice.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

class CaptureSession;

// Where a frame came from, as outputs hand it on.
struct CaptureConnection {
  DevicePosition position = DevicePosition::unspecified;
  graphics::Orientation sensorOrientation = graphics::Orientation::up;
  // The uniqueID of the camera that filmed the frame; empty when it is not known.
  std::string deviceUniqueID;
};

// A frame of a running session: sensor pixels and their presentation time in seconds.
struct CaptureFrame {
  std::shared_ptr<const graphics::Bitmap> pixels;
  double time = 0;
  CaptureConnection connection;
};

// Something a capture session delivers to. The session calls receive() on its own queue for
// every frame while it runs; outputs hand work on to their delegates' queues and never block.
class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;

  std::shared_ptr<CaptureSession> session() const { return session_.lock(); }

 protected:
  friend class CaptureSession;
  virtual void receive(const CaptureFrame&) {}
  // The session has stopped and hands on no more frames: an output that works on frames in the
  // background finishes that work before this returns, so nothing of it outlives the stop.
  virtual void finishWork() {}

 private:
  std::weak_ptr<CaptureSession> session_;
};

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
