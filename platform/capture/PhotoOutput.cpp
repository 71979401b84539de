#include "platform/capture/PhotoOutput.h"

#include <atomic>

#include "platform/capture/CaptureSession.h"
#include "platform/graphics/ImageCodec.h"

namespace dobrelant::capture {

PhotoSettings PhotoSettings::defaults() {
  static std::atomic<std::int64_t> next{1};
  PhotoSettings settings;
  settings.uniqueID = next++;
  return settings;
}

namespace {

int exifValue(graphics::Orientation o) {
  using O = graphics::Orientation;
  switch (o) {
    case O::up: return 1;
    case O::upMirrored: return 2;
    case O::down: return 3;
    case O::downMirrored: return 4;
    case O::leftMirrored: return 5;
    case O::right: return 6;
    case O::rightMirrored: return 7;
    case O::left: return 8;
  }
  return 1;
}

}  // namespace

std::vector<std::uint8_t> withExifOrientation(const std::vector<std::uint8_t>& jpeg, graphics::Orientation orientation) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return jpeg;
  // "Exif\0\0", a big-endian TIFF header, one IFD with the orientation (tag 0x0112, SHORT, 1).
  const auto value = static_cast<std::uint8_t>(exifValue(orientation));
  const std::vector<std::uint8_t> payload{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                          0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, value, 0, 0, 0, 0, 0, 0};
  const std::size_t length = payload.size() + 2;
  std::vector<std::uint8_t> segment{0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  std::size_t at = 2;
  if (jpeg[2] == 0xFF && jpeg[3] == 0xE0 && jpeg.size() >= 6) {  // keep the JFIF segment first
    at = std::min(jpeg.size(), 4 + ((static_cast<std::size_t>(jpeg[4]) << 8) | jpeg[5]));
  }
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

void PhotoOutput::capturePhoto(const PhotoSettings& settings, std::weak_ptr<PhotoCaptureDelegate> delegate) {
  auto self = shared_from_this();
  auto finish = [self, settings, delegate](CapturePhoto photo, std::optional<foundation::PlatformError> error) {
    self->noteProcessed();
    dispatch::Queue::main().async([self, settings, delegate, photo = std::move(photo), error = std::move(error)] {
      auto d = delegate.lock();
      if (!d) return;
      d->photoOutputWillBeginCapture(*self, settings);
      d->photoOutputWillCapturePhoto(*self, settings);
      d->photoOutputDidFinishProcessingPhoto(*self, photo, error);
    });
  };
  auto owner = session();
  auto camera = owner ? owner->device() : nullptr;
  if (!owner || !owner->isRunning() || !camera) {
    finish({}, foundation::PlatformError{"CaptureErrorDomain", -11803, "No active and enabled video connection"});
    return;
  }
  dispatch::Queue::global(dispatch::QoS::userInitiated).async([camera, settings, finish] {
    CapturePhoto photo;
    photo.settingsID = settings.uniqueID;
    photo.orientation = camera->sensorOrientation();
    auto still = camera->captureStill();
    if (still.error) {
      finish(photo, still.error);
      return;
    }
    if (still.pixels) {
      const graphics::Image stored(std::make_shared<const graphics::Bitmap>(std::move(*still.pixels)));
      auto jpeg = graphics::encodeJPEG(stored, PhotoOutput::kJpegQuality);
      if (!jpeg.empty()) photo.fileData = withExifOrientation(jpeg, photo.orientation);
    }
    finish(photo, std::nullopt);
  });
}

std::optional<std::chrono::steady_clock::time_point> PhotoOutput::lastPhotoProcessedAt() const {
  std::lock_guard guard(processedMutex_);
  return lastProcessedAt_;
}

void PhotoOutput::noteProcessed() {
  std::lock_guard guard(processedMutex_);
  lastProcessedAt_ = std::chrono::steady_clock::now();
}

}  // namespace dobrelant::capture
