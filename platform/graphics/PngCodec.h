#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

bool looksLikePNG(std::span<const std::uint8_t> bytes);

// Whole, undamaged PNG data to premultiplied BGRA pixels (orientation up); nullopt otherwise.
std::optional<Image> decodePNGData(std::span<const std::uint8_t> bytes, double scale);
// The same, reading the data from an open file as the decoder goes.
std::optional<Image> decodePNGFile(std::FILE* file, double scale);

// 8-bit RGBA PNG of the pixels with their alpha (stored unpremultiplied, as PNG defines it).
std::vector<std::uint8_t> encodePNGBitmap(const Bitmap& upright);

}  // namespace dobrelant::graphics
