#include "platform/capture/VirtualCamera.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/foundation/PathText.h"
#include "platform/foundation/RegularFile.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Orientation.h"

namespace dobrelant::capture {

namespace {

// The orientation that undoes `o`: stored pixels turned by it, then by the result, are as before.
graphics::Orientation inverse(graphics::Orientation o) {
  using O = graphics::Orientation;
  switch (o) {
    case O::left: return O::right;
    case O::right: return O::left;
    default: return o;  // the half turn and the mirrorings undo themselves
  }
}

// Why a picture file did not load: a file the system cannot open says so in its own words, any
// other file holds no JPEG or PNG picture.
std::string unreadablePictureReason(const std::filesystem::path& path) {
  const int fd = foundation::openRegularFile(path.c_str());
  if (fd < 0) return errno == EINVAL ? "not a regular file" : std::strerror(errno);
  ::close(fd);
  return "not a JPEG or PNG picture";
}

graphics::Bitmap uprightPixels(const graphics::Image& image) {
  return graphics::uprightBitmap(*image.bitmap(), image.orientation());
}

}  // namespace

VirtualCamera::VirtualCamera(Scene scene, Options options) : scene_(std::move(scene)), options_(std::move(options)) {}

std::shared_ptr<VirtualCamera> VirtualCamera::fromImageFile(const std::filesystem::path& path, Options options,
                                                            std::string* error) {
  if (foundation::holdsNulByte(path.native())) {
    if (error) *error = std::string(foundation::kPathHoldsNulByte);
    return nullptr;
  }
  auto image = graphics::loadImageFile(path);
  if (!image) {
    if (error) *error = "Cannot read an image from " + path.string() + ": " + unreadablePictureReason(path);
    return nullptr;
  }
  return std::make_shared<VirtualCamera>([picture = *image](std::uint64_t) { return picture; }, std::move(options));
}

std::shared_ptr<VirtualCamera> VirtualCamera::fromFolder(const std::filesystem::path& folder, Options options,
                                                         std::string* error) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<graphics::Image> pictures;
  for (const auto& f : files) {
    if (auto image = graphics::loadImageFile(f)) pictures.push_back(*image);
  }
  if (pictures.empty()) {
    if (error) *error = "No JPEG or PNG images in " + folder.string();
    return nullptr;
  }
  return std::make_shared<VirtualCamera>(
      [pictures = std::move(pictures)](std::uint64_t index) { return pictures[index % pictures.size()]; },
      std::move(options));
}

std::optional<graphics::Bitmap> VirtualCamera::sensorPixels(const Scene& scene, std::uint64_t index) const {
  const graphics::Image picture = scene ? scene(index) : graphics::Image();
  if (picture.empty()) return std::nullopt;
  // Shown with the sensor orientation, these pixels give the picture back upright.
  return graphics::uprightBitmap(uprightPixels(picture), inverse(options_.sensorOrientation));
}

std::optional<graphics::Bitmap> VirtualCamera::captureFrame() {
  std::uint64_t index;
  {
    std::lock_guard guard(mutex_);
    index = frameIndex_++;
  }
  return sensorPixels(scene_, index);
}

CaptureDevice::Still VirtualCamera::captureStill() {
  std::uint64_t index;
  {
    std::lock_guard guard(mutex_);
    if (auto error = std::exchange(faults_.photo, std::nullopt)) return {std::nullopt, error};
    if (std::exchange(faults_.photoWithoutData, false)) return {};
    index = frameIndex_ == 0 ? 0 : frameIndex_ - 1;  // what the preview shows now
  }
  return {sensorPixels(options_.stillScene ? options_.stillScene : scene_, index), std::nullopt};
}

std::optional<foundation::PlatformError> VirtualCamera::openForInput() {
  std::lock_guard guard(mutex_);
  return faults_.input;
}

bool VirtualCamera::refusesSessionInput() const {
  std::lock_guard guard(mutex_);
  return faults_.sessionRefusesInput;
}

bool VirtualCamera::refusesPhotoOutput() const {
  std::lock_guard guard(mutex_);
  return faults_.sessionRefusesPhotoOutput;
}

std::optional<foundation::PlatformError> VirtualCamera::refuseLock() {
  std::lock_guard guard(mutex_);
  return faults_.configuration;
}

void VirtualCamera::setFaults(Faults faults) {
  std::lock_guard guard(mutex_);
  faults_ = std::move(faults);
}

std::uint64_t VirtualCamera::framesDelivered() const {
  std::lock_guard guard(mutex_);
  return frameIndex_;
}

}  // namespace dobrelant::capture
