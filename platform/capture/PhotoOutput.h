#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/capture/CaptureOutput.h"
#include "platform/foundation/PlatformError.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::capture {

enum class FlashMode { off = 0, on = 1, automatic = 2 };

struct PhotoSettings {
  FlashMode flashMode = FlashMode::off;
  std::int64_t uniqueID = 0;
  // New default settings, each with its own identifier.
  static PhotoSettings defaults();
};

// A processed photo: JPEG file data with the camera's orientation in its EXIF segment (as a
// phone writes it), or no data.
struct CapturePhoto {
  std::optional<std::vector<std::uint8_t>> fileData;
  graphics::Orientation orientation = graphics::Orientation::up;
  std::int64_t settingsID = 0;
  const std::optional<std::vector<std::uint8_t>>& fileDataRepresentation() const { return fileData; }
};

class PhotoOutput;

// Called on the main queue, in this order, for every photo request.
class PhotoCaptureDelegate {
 public:
  virtual ~PhotoCaptureDelegate() = default;
  virtual void photoOutputWillBeginCapture(PhotoOutput&, const PhotoSettings&) {}
  virtual void photoOutputWillCapturePhoto(PhotoOutput&, const PhotoSettings&) {}
  virtual void photoOutputDidFinishProcessingPhoto(PhotoOutput& output, const CapturePhoto& photo,
                                                   const std::optional<foundation::PlatformError>& error) = 0;
};

// Takes still photos from the camera of its running session. The work runs off the main thread;
// the delegate (held weakly) hears back on the main queue.
class PhotoOutput : public CaptureOutput, public std::enable_shared_from_this<PhotoOutput> {
 public:
  static constexpr double kJpegQuality = 0.9;
  void capturePhoto(const PhotoSettings& settings, std::weak_ptr<PhotoCaptureDelegate> delegate);

  // When the last photo was processed and handed to the main queue (real clock), if one was: the
  // time up to then is the camera's, the time after it the delegate's and the main queue's.
  std::optional<std::chrono::steady_clock::time_point> lastPhotoProcessedAt() const;

 private:
  void noteProcessed();

  mutable std::mutex processedMutex_;
  std::optional<std::chrono::steady_clock::time_point> lastProcessedAt_;
};

// JPEG data with an EXIF segment recording the orientation, placed after the JFIF segment.
std::vector<std::uint8_t> withExifOrientation(const std::vector<std::uint8_t>& jpeg, graphics::Orientation orientation);

}  // namespace dobrelant::capture

DOBRELANT_PUBLIC_END
