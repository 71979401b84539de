#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// How a decoder lays out the pixels it gives: as the file stores them, with the EXIF orientation as
// the image's tag, or already turned upright (tag up). Turning while decoding, a band of rows at a
// time, costs no second copy of a turned photo's pixels.
enum class PixelLayout { asStored, upright };

// decodeImage with the layout chosen (only a JPEG carries an orientation to turn by).
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, double scale, const DrawnPixelSize& drawnSize,
                                 PixelLayout layout);

// loadImageFile with the layout chosen.
std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale, const DrawnPixelSize& drawnSize,
                                   PixelLayout layout);

}  // namespace dobrelant::graphics
