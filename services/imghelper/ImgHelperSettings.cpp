#include "native/imagehelper/CImageHelper.h"
#include "platform/runtime/IntegerArguments.h"
#include "services/imghelper/ImgHelper.h"

namespace dobrelant::services {
namespace {

constexpr std::int32_t dpiValues[] = {100, 150, 200, 300, 500, 600};

// Native results are 32-bit values that the bridge widened.
std::int32_t native32(std::int64_t raw) { return static_cast<std::int32_t>(raw); }

// A raw value beyond 32 bits is outside every native range; it is refused, not cut down.
template <typename Setter>
void setNative(std::int64_t raw, Setter setter) {
  if (const auto value = runtime::narrowTo32(raw)) setter(*value);
}

}  // namespace

void ImgHelper::SetResizeMode(ResizeMode mode) { currentImageResizeMode_ = rawValue(mode); }

void ImgHelper::SetImageQuality(ImageQuality value) {
  setNative(rawValue(value), [this](std::int32_t v) { Handle.setImageQuality(v); });
}
ImageQuality ImgHelper::GetImageQuality() {
  return fromRawValue<ImageQuality>(Handle.getImageQuality()).value_or(ImageQuality::photoQuality);
}

void ImgHelper::SetCustomLayOutInPixels(std::int64_t CustomWidth, std::int64_t CustomHeight) {
  const auto dpi = Handle.getDPI();
  if (dpi <= 0) return;
  SetCustomLayOut(static_cast<double>(CustomWidth) / static_cast<double>(dpi),
                  static_cast<double>(CustomHeight) / static_cast<double>(dpi));
}

void ImgHelper::SetCustomLayOut(double CustomWidth, double CustomHeight) {
  // The native settings refuse a side that cannot be a size; the whole layout is refused with it,
  // rather than a custom page with one side left from before.
  if (!native::CImageHelper::isCustomSide(CustomWidth) || !native::CImageHelper::isCustomSide(CustomHeight)) return;
  Handle.setPageLayout(native32(rawValue(LayoutType::custom)));
  Handle.setCustomWidth(CustomWidth);
  Handle.setCustomHeight(CustomHeight);
}

void ImgHelper::SetPageLayout(LayoutType layout) {
  setNative(rawValue(layout), [this](std::int32_t v) { Handle.setPageLayout(v); });
}
LayoutType ImgHelper::GetPageLayout() {
  return fromRawValue<LayoutType>(Handle.getPageLayout()).value_or(LayoutType::a4);
}

void ImgHelper::SetCustomWidth(double inches) { Handle.setCustomWidth(inches); }
double ImgHelper::GetCustomWidth() { return Handle.getCustomWidth(); }
void ImgHelper::SetCustomHeight(double inches) { Handle.setCustomHeight(inches); }
double ImgHelper::GetCustomHeight() { return Handle.getCustomHeight(); }

void ImgHelper::SetDPI(DPI dpi) {
  setNative(rawValue(dpi), [this](std::int32_t v) { Handle.setDPI(v); });
}

DPI ImgHelper::GetDPI() {
  const auto dotsPerInch = Handle.getDPI();
  for (std::int64_t index = 0; index < std::ssize(dpiValues); ++index) {
    if (dpiValues[index] == dotsPerInch) return static_cast<DPI>(index);
  }
  reportError("Invalid DPI Value", Echo::lastLogInfo);
  return DPI::dpi200;
}

void ImgHelper::SetConversionType(ConversionType type) {
  setNative(rawValue(type), [this](std::int32_t v) { Handle.setConversionType(v); });
}
ConversionType ImgHelper::GetConversionType() {
  return fromRawValue<ConversionType>(Handle.getConversionType()).value_or(ConversionType::conversion0);
}

void ImgHelper::SetMaxSize(std::int32_t size) { Handle.setMaxSize(size); }
std::int32_t ImgHelper::GetMaxSize() { return native32(Handle.getMaxSize()); }
std::int32_t ImgHelper::GetRequiredWidth() { return native32(Handle.getRequiredWidth()); }
std::int32_t ImgHelper::GetRequiredHeight() { return native32(Handle.getRequiredHeight()); }
void ImgHelper::SetThumbnailHeight(std::int32_t height) { Handle.setThumbnailHeight(height); }
std::int32_t ImgHelper::GetThumbnailHeight() { return native32(Handle.getThumbnailHeight()); }
void ImgHelper::setThumbnailWidth(std::int32_t width) { Handle.setThumbnailWidth(width); }
std::int32_t ImgHelper::GetThumbnailWidth() { return native32(Handle.getThumbnailWidth()); }
std::int32_t ImgHelper::GetJPEGQuality() { return native32(Handle.getJPEGQuality()); }

float ImgHelper::GetSamplingSize(std::int32_t SampleHeight, std::int32_t SampleWidth, std::int32_t requiredHeight,
                                 std::int32_t requiredWidth) {
  return Handle.getSamplingSize(SampleHeight, SampleWidth, requiredHeight, requiredWidth);
}

std::optional<std::string> ImgHelper::GetCurrentImageQuality() {
  switch (Handle.getImageQuality()) {
    case 0:
      return "Photo_Quality";
    case 1:
      return "Document_Quality";
    case 2:
      return "Compressed_Document";
    default:
      return std::nullopt;
  }
}

std::pair<std::int32_t, std::int32_t> ImgHelper::dpiPairValues(std::int64_t x, std::int64_t y) {
  const auto toDotsPerInch = [](std::int64_t raw) {
    if (const auto dpi = fromRawValue<DPI>(raw)) return dpiValues[rawValue(*dpi)];
    reportError("Invalid DPI Value - Using Default Value", Echo::lastLogInfo);
    return dpiValues[rawValue(DPI::dpi200)];
  };
  const std::int32_t xDpi = toDotsPerInch(x);
  const std::int32_t yDpi = toDotsPerInch(y);
  return {xDpi, yDpi};
}

}  // namespace dobrelant::services
