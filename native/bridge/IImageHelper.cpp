#include "native/bridge/IImageHelper.h"

#include <mutex>
#include <utility>

#include "native/bridge/SharedHandle.h"

namespace dobrelant::native {

namespace {

std::mutex sharedLock;
std::shared_ptr<SharedHandle>& sharedSlot() {
  static std::shared_ptr<SharedHandle> slot;
  return slot;
}

}  // namespace

std::shared_ptr<SharedHandle> SharedHandle::current() {
  std::lock_guard guard(sharedLock);
  return sharedSlot();
}

void SharedHandle::replace(std::shared_ptr<SharedHandle> fresh) {
  std::shared_ptr<SharedHandle> replaced;
  {
    std::lock_guard guard(sharedLock);
    replaced = std::exchange(sharedSlot(), std::move(fresh));
  }
}

IImageHelper::IImageHelper() {
  auto fresh = std::make_shared<SharedHandle>();
  ImageHelper_SetThumbnailHeight(fresh->get(), 88);
  ImageHelper_SetThumbnailWidth(fresh->get(), 88);
  SharedHandle::replace(std::move(fresh));
}

ImageHelperHandle IImageHelper::handle() {
  const auto shared = SharedHandle::current();
  return shared ? shared->get() : nullptr;
}

void IImageHelper::OnLoad() { onSharedHandle(ImageHelper_OnLoad); }
void IImageHelper::OnUnLoad() { onSharedHandle(ImageHelper_OnLoad); }

void IImageHelper::setImageQuality(std::int32_t quality) { onSharedHandle(ImageHelper_SetImageQuality, quality); }
void IImageHelper::setPageLayout(std::int32_t layout) { onSharedHandle(ImageHelper_SetPageLayout, layout); }
void IImageHelper::setDPI(std::int32_t index) { onSharedHandle(ImageHelper_SetDPI, index); }
void IImageHelper::setConversionType(std::int32_t type) { onSharedHandle(ImageHelper_SetConversionType, type); }
void IImageHelper::setMaxSize(std::int32_t size) { onSharedHandle(ImageHelper_SetMaxSize, size); }
void IImageHelper::setThumbnailHeight(std::int32_t height) { onSharedHandle(ImageHelper_SetThumbnailHeight, height); }
void IImageHelper::setThumbnailWidth(std::int32_t width) { onSharedHandle(ImageHelper_SetThumbnailWidth, width); }
void IImageHelper::setCustomWidth(double inches) { onSharedHandle(ImageHelper_SetCustomWidth, inches); }
void IImageHelper::setCustomHeight(double inches) { onSharedHandle(ImageHelper_SetCustomHeight, inches); }

std::int64_t IImageHelper::getImageQuality() { return onSharedHandle(ImageHelper_GetImageQuality); }
std::int64_t IImageHelper::getPageLayout() { return onSharedHandle(ImageHelper_GetPageLayout); }
std::int64_t IImageHelper::getDPI() { return onSharedHandle(ImageHelper_GetDPI); }
std::int64_t IImageHelper::getConversionType() { return onSharedHandle(ImageHelper_GetConversionType); }
std::int64_t IImageHelper::getMaxSize() { return onSharedHandle(ImageHelper_GetMaxSize); }
std::int64_t IImageHelper::getRequiredWidth() { return onSharedHandle(ImageHelper_GetRequiredWidth); }
std::int64_t IImageHelper::getRequiredHeight() { return onSharedHandle(ImageHelper_GetRequiredHeight); }
std::int64_t IImageHelper::getThumbnailHeight() { return onSharedHandle(ImageHelper_GetThumbnailHeight); }
std::int64_t IImageHelper::getThumbnailWidth() { return onSharedHandle(ImageHelper_GetThumbnailWidth); }
std::int64_t IImageHelper::getJPEGQuality() { return onSharedHandle(ImageHelper_GetJPEGQuality); }
double IImageHelper::getCustomWidth() { return onSharedHandle(ImageHelper_GetCustomWidth); }
double IImageHelper::getCustomHeight() { return onSharedHandle(ImageHelper_GetCustomHeight); }

float IImageHelper::getSamplingSize(std::int32_t sampleHeight, std::int32_t SampleWidth, std::int32_t ReqiredHeight,
                                    std::int32_t RequiredWidth) {
  return onSharedHandle(ImageHelper_GetSamplingSize, sampleHeight, SampleWidth, ReqiredHeight, RequiredWidth);
}

}  // namespace dobrelant::native
