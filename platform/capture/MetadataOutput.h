#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/CaptureOutput.h"
#include "platform/dispatch/Queue.h"
#include "platform/graphics/Geometry.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

enum class MetadataObjectType { qr, code128, ean13, ean8 };

// Something found in a frame. Coordinates are fractions (0 to 1) of the sensor picture, as the
// camera stores it; a preview layer converts them into its own points.
class MetadataObject {
 public:
  virtual ~MetadataObject() = default;
  graphics::Rect bounds;
  // The presentation time of the frame it was found in, in seconds.
  double time = 0;
};

// A code read from a frame: its type, its text (when it has one), and its corners in the order
// the reader found them (top-left, top-right, bottom-right, bottom-left of the code).
class MachineReadableCodeObject : public MetadataObject {
 public:
  MetadataObjectType type = MetadataObjectType::qr;
  std::optional<std::string> stringValue;
  std::vector<graphics::Point> corners;
};

using MetadataObjects = std::vector<std::shared_ptr<const MetadataObject>>;

class MetadataOutput;

class MetadataOutputObjectsDelegate {
 public:
  virtual ~MetadataOutputObjectsDelegate() = default;
  virtual void metadataOutput(MetadataOutput& output, const MetadataObjects& objects,
                              const CaptureConnection& connection) = 0;
};

// Reads codes of the requested types from the frames of its session (zxing-cpp), on its own
// queue, skipping frames that arrive while it is still reading. Reports every frame with codes,
// and one empty report when the codes have gone. Stopping its session waits for a frame it is
// still reading.
class MetadataOutput : public CaptureOutput, public std::enable_shared_from_this<MetadataOutput> {
 public:
  void setMetadataObjectsDelegate(std::weak_ptr<MetadataOutputObjectsDelegate> delegate, dispatch::Queue& queue);
  // The types this output can read once it belongs to a session; none before.
  std::vector<MetadataObjectType> availableMetadataObjectTypes() const;
  // Types that are not available are left out (with a console line).
  void setMetadataObjectTypes(const std::vector<MetadataObjectType>& types);
  std::vector<MetadataObjectType> metadataObjectTypes() const;

 protected:
  void receive(const CaptureFrame& frame) override;
  void finishWork() override;

 private:
  void read(const CaptureFrame& frame);
  void doneReading();

  mutable std::mutex mutex_;
  std::weak_ptr<MetadataOutputObjectsDelegate> delegate_;
  std::shared_ptr<dispatch::Queue> delegateQueue_;
  std::vector<MetadataObjectType> types_;
  std::shared_ptr<dispatch::Queue> readQueue_ = dispatch::Queue::makeSerial("metadata reader");
  std::atomic<bool> reading_{false};
  std::condition_variable doneReading_;  // with mutex_, when reading_ falls
  bool sawCodes_ = false;  // on the read queue only
};

// Reads codes of the given types from sensor pixels (the work of MetadataOutput, for its tests),
// stamping them with the frame's presentation time.
MetadataObjects readCodes(const graphics::Bitmap& pixels, const std::vector<MetadataObjectType>& types,
                          double frameTime = 0);

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
