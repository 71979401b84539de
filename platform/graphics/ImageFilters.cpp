#include "platform/graphics/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

// The colour-controls filter's luminance weights (Rec. 709 rounded as the filter publishes them).
constexpr float kRedWeight = 0.2125f;
constexpr float kGreenWeight = 0.7154f;
constexpr float kBlueWeight = 0.0721f;

}  // namespace

// Works on the stored 8-bit sRGB values, unpremultiplied: saturation mixes each colour with its
// luminance, brightness is added, contrast scales around mid-grey; results are clamped to 0..1.
// For an opaque pixel that is one linear form per channel, out = k1 v + k2 L + k3 (in 0..255),
// computed without the division that semi-transparent pixels need.
Image colorControls(const Image& image, double saturation, double brightness, double contrast) {
  if (image.empty() || !isWellFormed(*image.bitmap())) return {};
  const Bitmap& source = *image.bitmap();
  Bitmap result(source.width, source.height);
  const float k1 = static_cast<float>(contrast * saturation);
  const float k2 = static_cast<float>(contrast * (1 - saturation));
  const float k3 = static_cast<float>(255 * (contrast * (brightness - 0.5) + 0.5));
  const auto opaqueChannel = [&](float value, float luminance) {
    return static_cast<std::uint8_t>(std::clamp(k1 * value + k2 * luminance + k3, 0.0f, 255.0f) + 0.5f);
  };
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* from = source.row(y);
    std::uint8_t* to = result.row(y);
    for (int x = 0; x < source.width; ++x, from += 4, to += 4) {
      to[3] = from[3];
      if (from[3] == 255) {
        const float luminance = kRedWeight * from[2] + kGreenWeight * from[1] + kBlueWeight * from[0];
        for (int channel = 0; channel < 3; ++channel) to[channel] = opaqueChannel(from[channel], luminance);
        continue;
      }
      if (from[3] == 0) {
        std::memset(to, 0, 3);
        continue;
      }
      const double alpha = from[3] / 255.0;
      const double straight[] = {from[0] / 255.0 / alpha, from[1] / 255.0 / alpha, from[2] / 255.0 / alpha};
      const double luminance = kRedWeight * straight[2] + kGreenWeight * straight[1] + kBlueWeight * straight[0];
      for (int channel = 0; channel < 3; ++channel) {
        const double value = ((luminance + saturation * (straight[channel] - luminance)) + brightness - 0.5) * contrast + 0.5;
        to[channel] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * alpha * 255));
      }
    }
  }
  return Image(std::make_shared<const Bitmap>(std::move(result)), 1.0, Orientation::up);
}

// Fractional edges widen the rectangle to whole pixels (floor of the minimum, ceiling of the
// maximum), as cropping to an integral rectangle does.
std::optional<Bitmap> cropBitmap(const Bitmap& bitmap, const Rect& pixelRect) {
  if (!isWellFormed(bitmap)) return std::nullopt;
  const double edges[] = {pixelRect.minX(), pixelRect.maxX(), pixelRect.minY(), pixelRect.maxY()};
  if (!std::all_of(std::begin(edges), std::end(edges), [](double e) { return std::isfinite(e); })) return std::nullopt;
  const double left = std::max(0.0, std::floor(std::min(edges[0], edges[1])));
  const double right = std::min<double>(bitmap.width, std::ceil(std::max(edges[0], edges[1])));
  const double top = std::max(0.0, std::floor(std::min(edges[2], edges[3])));
  const double bottom = std::min<double>(bitmap.height, std::ceil(std::max(edges[2], edges[3])));
  if (right <= left || bottom <= top) return std::nullopt;

  const int x = static_cast<int>(left);
  const int y = static_cast<int>(top);
  Bitmap cropped(static_cast<int>(right) - x, static_cast<int>(bottom) - y);
  for (int row = 0; row < cropped.height; ++row)
    std::memcpy(cropped.row(row), bitmap.row(y + row) + static_cast<std::size_t>(x) * 4,
                static_cast<std::size_t>(cropped.width) * 4);
  return cropped;
}

Orientation withHorizontallyFlipped(Orientation orientation) {
  switch (orientation) {
    case Orientation::up: return Orientation::upMirrored;
    case Orientation::upMirrored: return Orientation::up;
    case Orientation::down: return Orientation::downMirrored;
    case Orientation::downMirrored: return Orientation::down;
    case Orientation::left: return Orientation::rightMirrored;
    case Orientation::rightMirrored: return Orientation::left;
    case Orientation::right: return Orientation::leftMirrored;
    case Orientation::leftMirrored: return Orientation::right;
  }
  return orientation;
}

}  // namespace dobrelant::graphics
