#include "native/imageops/IImageOpsAI.h"

#include <memory>
#include <mutex>

namespace dobrelant::native {
namespace {

std::mutex sharedMutex;
std::shared_ptr<const ImageOpsAI> sharedOperations;

std::shared_ptr<const ImageOpsAI> current() {
  std::lock_guard lock(sharedMutex);
  return sharedOperations;
}

}  // namespace

IImageOpsAI::IImageOpsAI() {
  auto fresh = std::make_shared<const ImageOpsAI>();
  std::lock_guard lock(sharedMutex);
  sharedOperations = std::move(fresh);
}

std::optional<graphics::Image> IImageOpsAI::ConvertToGrayScale(const graphics::Image& image) const {
  return current()->ConverToGrayScale(image);
}

std::optional<graphics::Image> IImageOpsAI::EnhanceColor(const graphics::Image& image) const {
  return current()->EnhanceColor(image);
}

std::optional<graphics::Image> IImageOpsAI::invertColors(const graphics::Image& image) const {
  return current()->invertColors(image);
}

std::optional<graphics::Image> IImageOpsAI::CropImage(const graphics::Image& image,
                                                      std::span<const graphics::Point> points,
                                                      bool PerspectiveCorrection,
                                                      std::span<const graphics::Point> boundingPoints) const {
  return current()->CropImage(image, points, PerspectiveCorrection, boundingPoints);
}

}  // namespace dobrelant::native
