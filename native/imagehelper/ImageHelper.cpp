#include "native/imagehelper/ImageHelper.h"

#include <exception>

#include "native/imagehelper/CImageHelper.h"

using dobrelant::native::CImageHelper;

namespace {

CImageHelper* object(ImageHelperHandle handle) { return reinterpret_cast<CImageHelper*>(handle); }

// A rejected value leaves the setting as it was; nothing may unwind into a C caller.
template <typename Setter>
void applySetting(ImageHelperHandle handle, Setter setter) {
  if (handle == nullptr) return;
  try {
    setter(*object(handle));
  } catch (const std::exception&) {
  }
}

template <typename Value, typename Getter>
Value readSetting(ImageHelperHandle handle, Getter getter) {
  return handle == nullptr ? Value{} : getter(*object(handle));
}

}  // namespace

extern "C" {

ImageHelperHandle ImageHelper_Init(void) {
  try {
    return reinterpret_cast<ImageHelperHandle>(new CImageHelper());
  } catch (const std::exception&) {
    return nullptr;
  }
}

int32_t ImageHelper_OnLoad(ImageHelperHandle) { return 0; }
int32_t ImageHelper_OnUnload(ImageHelperHandle) { return 0; }
void ImageHelper_UInit(ImageHelperHandle handle) { delete object(handle); }

void ImageHelper_SetImageQuality(ImageHelperHandle handle, int32_t quality) {
  applySetting(handle, [=](CImageHelper& o) { o.setImageQuality(quality); });
}
int32_t ImageHelper_GetImageQuality(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getImageQuality(); });
}
void ImageHelper_SetPageLayout(ImageHelperHandle handle, int32_t layout) {
  applySetting(handle, [=](CImageHelper& o) { o.setPageLayout(layout); });
}
int32_t ImageHelper_GetPageLayout(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getPageLayout(); });
}
void ImageHelper_SetCustomWidth(ImageHelperHandle handle, double inches) {
  applySetting(handle, [=](CImageHelper& o) { o.setCustomWidth(inches); });
}
double ImageHelper_GetCustomWidth(ImageHelperHandle handle) {
  return readSetting<double>(handle, [](const CImageHelper& o) { return o.getCustomWidth(); });
}
void ImageHelper_SetCustomHeight(ImageHelperHandle handle, double inches) {
  applySetting(handle, [=](CImageHelper& o) { o.setCustomHeight(inches); });
}
double ImageHelper_GetCustomHeight(ImageHelperHandle handle) {
  return readSetting<double>(handle, [](const CImageHelper& o) { return o.getCustomHeight(); });
}
void ImageHelper_SetDPI(ImageHelperHandle handle, int32_t index) {
  applySetting(handle, [=](CImageHelper& o) { o.setDPI(index); });
}
int32_t ImageHelper_GetDPI(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getDPI(); });
}
void ImageHelper_SetConversionType(ImageHelperHandle handle, int32_t type) {
  applySetting(handle, [=](CImageHelper& o) { o.setConversionType(type); });
}
int32_t ImageHelper_GetConversionType(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getConversionType(); });
}
void ImageHelper_SetMaxSize(ImageHelperHandle handle, int32_t size) {
  applySetting(handle, [=](CImageHelper& o) { o.setMaxSize(size); });
}
int32_t ImageHelper_GetMaxSize(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getMaxSize(); });
}
void ImageHelper_SetThumbnailWidth(ImageHelperHandle handle, int32_t width) {
  applySetting(handle, [=](CImageHelper& o) { o.setThumbnailWidth(width); });
}
int32_t ImageHelper_GetThumbnailWidth(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getThumbnailWidth(); });
}
void ImageHelper_SetThumbnailHeight(ImageHelperHandle handle, int32_t height) {
  applySetting(handle, [=](CImageHelper& o) { o.setThumbnailHeight(height); });
}
int32_t ImageHelper_GetThumbnailHeight(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getThumbnailHeight(); });
}

int32_t ImageHelper_GetRequiredWidth(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getRequiredWidth(); });
}
int32_t ImageHelper_GetRequiredHeight(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getRequiredHeight(); });
}
int32_t ImageHelper_GetJPEGQuality(ImageHelperHandle handle) {
  return readSetting<int32_t>(handle, [](const CImageHelper& o) { return o.getJPEGQuality(); });
}
float ImageHelper_GetSamplingSize(ImageHelperHandle handle, int32_t sampleHeight, int32_t sampleWidth,
                                  int32_t requiredHeight, int32_t requiredWidth) {
  return readSetting<float>(handle, [=](const CImageHelper& o) {
    return o.getSamplingSize(sampleHeight, sampleWidth, requiredHeight, requiredWidth);
  });
}

}  // extern "C"
