#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

bool looksLikeJPEG(std::span<const std::uint8_t> bytes);

// Whole, undamaged JPEG data to BGRA pixels with the EXIF orientation as the tag; nullopt otherwise.
std::optional<Image> decodeJPEGData(std::span<const std::uint8_t> bytes, double scale);

// Baseline JPEG of the upright pixels: JFIF segment first with `dotsPerInch` on both axes,
// libjpeg quality 1..100, 4:2:0 chroma. Alpha is dropped (pixels are premultiplied, so
// transparent parts come out black).
std::vector<std::uint8_t> encodeJPEGBitmap(const Bitmap& upright, int quality, int dotsPerInch);

}  // namespace dobrelant::graphics
