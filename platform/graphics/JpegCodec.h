#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

bool looksLikeJPEG(std::span<const std::uint8_t> bytes);

// Whole, undamaged JPEG data to BGRA pixels with the EXIF orientation as the tag; nullopt otherwise.
// With `drawnSize`, decodes at the smallest exact k/8 of the stored size that covers it.
std::optional<Image> decodeJPEGData(std::span<const std::uint8_t> bytes, double scale,
                                    const DrawnPixelSize& drawnSize = {});
// The same, reading the data from an open file as the decoder goes.
std::optional<Image> decodeJPEGFile(std::FILE* file, double scale, const DrawnPixelSize& drawnSize);

// Baseline JPEG of the upright pixels: JFIF segment first with `dotsPerInch` on both axes,
// libjpeg quality 1..100, 4:2:0 chroma. Alpha is dropped (pixels are premultiplied, so
// transparent parts come out black).
std::vector<std::uint8_t> encodeJPEGBitmap(const Bitmap& upright, int quality, int dotsPerInch);

}  // namespace dobrelant::graphics
