#include <algorithm>
#include <limits>

#include "platform/runtime/IntegerArguments.h"
#include "services/imghelper/ImgHelper.h"
#include "services/imghelper/ImgHelperMessageGroups.h"

namespace dobrelant::services::messages {
namespace {

using Integer = std::int64_t;

// A 32-bit setting given a value that does not fit is left as it was.
template <typename Setter>
void set32(Integer value, Setter setter) {
  if (const auto narrow = runtime::narrowTo32(value)) setter(*narrow);
}

// Sizes in a computation are held to the 32-bit range rather than refused.
std::int32_t clamp32(Integer value) {
  return static_cast<std::int32_t>(
      std::clamp<Integer>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void addSettingsMessages(runtime::MessageTable& t) {
  using Setter = void(ImgHelper&, Integer);
  using Getter = Integer(ImgHelper&);
  t.add<Setter>("SetResizeModeWithMode:", [](ImgHelper& h, Integer v) { h.setCurrentImageResizeMode(v); });
  t.add<Setter>("SetImageQuality:", [](ImgHelper& h, Integer v) { h.SetImageQuality(static_cast<ImageQuality>(v)); });
  t.add<Getter>("GetImageQuality", [](ImgHelper& h) { return rawValue(h.GetImageQuality()); });
  t.add<void(ImgHelper&, Integer, Integer)>(
      "SetCustomLayOutInPixelsWithCustomWidth:CustomHeight:",
      [](ImgHelper& h, Integer w, Integer ht) { h.SetCustomLayOutInPixels(w, ht); });
  t.add<void(ImgHelper&, double, double)>("SetCustomLayOutWithCustomWidth:CustomHeight:",
                                          [](ImgHelper& h, double w, double ht) { h.SetCustomLayOut(w, ht); });
  t.add<Setter>("SetPageLayout:", [](ImgHelper& h, Integer v) { h.SetPageLayout(static_cast<LayoutType>(v)); });
  t.add<Getter>("GetPageLayout", [](ImgHelper& h) { return rawValue(h.GetPageLayout()); });
  t.add<void(ImgHelper&, double)>("SetCustomWidth:", [](ImgHelper& h, double v) { h.SetCustomWidth(v); });
  t.add<double(ImgHelper&)>("GetCustomWidth", [](ImgHelper& h) { return h.GetCustomWidth(); });
  t.add<void(ImgHelper&, double)>("SetCustomHeight:", [](ImgHelper& h, double v) { h.SetCustomHeight(v); });
  t.add<double(ImgHelper&)>("GetCustomHeight", [](ImgHelper& h) { return h.GetCustomHeight(); });
  t.add<Setter>("SetDPI:", [](ImgHelper& h, Integer v) { h.SetDPI(static_cast<DPI>(v)); });
  t.add<Setter>("SetDpi:", [](ImgHelper& h, Integer v) { h.SetDPI(static_cast<DPI>(v)); });
  t.add<Getter>("GetDPI", [](ImgHelper& h) { return rawValue(h.GetDPI()); });
  t.add<Setter>("SetConversionType:",
                [](ImgHelper& h, Integer v) { h.SetConversionType(static_cast<ConversionType>(v)); });
  t.add<Getter>("GetConversionType", [](ImgHelper& h) { return rawValue(h.GetConversionType()); });
  t.add<Setter>("SetMaxSize:", [](ImgHelper& h, Integer v) { set32(v, [&](std::int32_t n) { h.SetMaxSize(n); }); });
  t.add<Getter>("GetMaxSize", [](ImgHelper& h) -> Integer { return h.GetMaxSize(); });
  t.add<Getter>("GetRequiredWidth", [](ImgHelper& h) -> Integer { return h.GetRequiredWidth(); });
  t.add<Getter>("GetRequiredHeight", [](ImgHelper& h) -> Integer { return h.GetRequiredHeight(); });
  t.add<Setter>("SetThumbnailHeight:",
                [](ImgHelper& h, Integer v) { set32(v, [&](std::int32_t n) { h.SetThumbnailHeight(n); }); });
  t.add<Getter>("GetThumbnailHeight", [](ImgHelper& h) -> Integer { return h.GetThumbnailHeight(); });
  t.add<Setter>("SetThumbnailWidth:",
                [](ImgHelper& h, Integer v) { set32(v, [&](std::int32_t n) { h.setThumbnailWidth(n); }); });
  t.add<Getter>("GetThumbnailWidth", [](ImgHelper& h) -> Integer { return h.GetThumbnailWidth(); });
  t.add<Getter>("GetJPEGQuality", [](ImgHelper& h) -> Integer { return h.GetJPEGQuality(); });
  t.add<float(ImgHelper&, Integer, Integer, Integer, Integer)>(
      "GetSamplingSize::::",
      [](ImgHelper& h, Integer sampleHeight, Integer sampleWidth, Integer height, Integer width) {
        return h.GetSamplingSize(clamp32(sampleHeight), clamp32(sampleWidth), clamp32(height), clamp32(width));
      });
  t.add<std::optional<std::string>(ImgHelper&)>("GetCurrentImageQuality",
                                                [](ImgHelper& h) { return h.GetCurrentImageQuality(); });
}

void addCompressionMessages(runtime::MessageTable& t) {
  t.add<bool(ImgHelper&, const graphics::Image&, std::string_view)>(
      "CompressToJPEG::",
      [](ImgHelper& h, const graphics::Image& image, std::string_view path) { return h.CompressToJPEG(image, path); });
}

}  // namespace dobrelant::services::messages
