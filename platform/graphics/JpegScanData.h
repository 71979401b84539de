#pragma once
#include <cstdint>

#include "platform/graphics/JpegReadSource.h"

namespace dobrelant::graphics {

// The bytes of entropy-coded data in the scans of the JPEG stream `source` holds, counted no further
// than `enough`: what can hold picture data. Header segments (comments, application data, tables)
// are stepped over unread, and markers, restart markers and the zero byte stuffed after a data byte
// of 0xFF are not counted, so padding buys nothing.
std::uint64_t countJpegScanBytes(const JpegSource& source, std::uint64_t enough);

}  // namespace dobrelant::graphics
