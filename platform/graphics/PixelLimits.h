#pragma once
#include <cstdint>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// The largest bitmap the layer allocates (a 200-megapixel BGRA bitmap is 800 MB). Sizes declared
// by a file header are checked against it before anything is allocated, so a crafted header
// cannot make the host run out of memory.
inline constexpr std::int64_t kMaxPixels = 200'000'000;

inline bool isAllowedPixelSize(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels &&
         width * height <= kMaxPixels;
}

// True when the bitmap's rows lie inside its pixel buffer in the layout Cairo and the codecs read.
inline bool isWellFormed(const Bitmap& bitmap) {
  if (!isAllowedPixelSize(bitmap.width, bitmap.height)) return false;
  if (bitmap.stride < bitmap.width * 4 || bitmap.stride % 4 != 0) return false;
  return bitmap.pixels.size() >= static_cast<std::size_t>(bitmap.stride) * bitmap.height;
}

}  // namespace dobrelant::graphics
