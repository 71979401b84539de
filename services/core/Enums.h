#pragma once
#include <cstdint>
#include <optional>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// The public enumerations. A value is its raw integer: hosts pass them as plain integers, and the
// raw values of LayoutType, ImageQuality and DPI are the native document settings themselves.
// Entries that take plain integers may carry values outside the named cases; readers decide what
// such a value means.

enum class CaptureModes : std::int64_t { ownCamera = 1, systemCamera = 2, photoLibrary = 3 };
enum class CroppingType : std::int64_t { disabled = 0, detectOnCapture = 1, liveDetection = 2 };
enum class ColorModes : std::int64_t { color = 1, grayScale = 2 };
enum class CompressFormat : std::int64_t { jpeg = 0, png = 1 };
enum class ImageQuality : std::int64_t { photoQuality = 0, documentQuality = 1, compressedDocument = 2 };
enum class ImageOrientation : std::int64_t {
  up = 0, down = 1, left = 2, right = 3, upMirrored = 4, downMirrored = 5, leftMirrored = 6, rightMirrored = 7
};
enum class LayoutType : std::int64_t {
  a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, undefinedSize = 8, custom = 9
};
enum class DPI : std::int64_t { dpi100 = 0, dpi150 = 1, dpi200 = 2, dpi300 = 3, dpi500 = 4, dpi600 = 5 };
enum class ResizeMode : std::int64_t { stretch = 0, aspectFit = 1, aspectFitPadded = 2 };
// Stored and answered only (ImgHelper's conversion type, the native setting): nothing in the library
// acts on the value, and the three cases mean nothing beyond their numbers.
enum class ConversionType : std::int64_t { conversion0 = 0, conversion1 = 1, conversion2 = 2 };
enum class ImageSaveOptions : std::int64_t { saveOption0 = 0, saveOption1 = 1, saveOption2 = 2 };

// The raw values that the from-raw constructor of each enumeration accepts: first to last.
template <typename E> struct RawValueRange;
template <> struct RawValueRange<CaptureModes> { static constexpr std::int64_t first = 1, last = 3; };
template <> struct RawValueRange<CroppingType> { static constexpr std::int64_t first = 0, last = 2; };
template <> struct RawValueRange<ColorModes> { static constexpr std::int64_t first = 1, last = 2; };
template <> struct RawValueRange<CompressFormat> { static constexpr std::int64_t first = 0, last = 1; };
template <> struct RawValueRange<ImageQuality> { static constexpr std::int64_t first = 0, last = 2; };
template <> struct RawValueRange<ImageOrientation> { static constexpr std::int64_t first = 0, last = 7; };
template <> struct RawValueRange<LayoutType> { static constexpr std::int64_t first = 0, last = 9; };
template <> struct RawValueRange<DPI> { static constexpr std::int64_t first = 0, last = 5; };
template <> struct RawValueRange<ResizeMode> { static constexpr std::int64_t first = 0, last = 2; };
template <> struct RawValueRange<ConversionType> { static constexpr std::int64_t first = 0, last = 2; };
template <> struct RawValueRange<ImageSaveOptions> { static constexpr std::int64_t first = 0, last = 2; };

// The from-raw constructor: the case with that raw value, or nullopt outside the accepted set.
template <typename E>
constexpr std::optional<E> fromRawValue(std::int64_t rawValue) {
  if (rawValue < RawValueRange<E>::first || rawValue > RawValueRange<E>::last) return std::nullopt;
  return static_cast<E>(rawValue);
}

template <typename E>
constexpr std::int64_t rawValue(E value) {
  return static_cast<std::int64_t>(value);
}

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
