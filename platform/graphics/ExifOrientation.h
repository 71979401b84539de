#pragma once
#include <cstdint>
#include <span>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// The orientation recorded in a JPEG's EXIF segment (the APP1 payload, starting "Exif\0\0").
// Up when the segment is not EXIF, carries no orientation or cannot be read.
Orientation exifOrientation(std::span<const std::uint8_t> app1Payload);

}  // namespace dobrelant::graphics
