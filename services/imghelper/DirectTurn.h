#pragma once
#include <cstdint>
#include <optional>

#include "platform/graphics/Image.h"

namespace dobrelant::services {

// The picture that rotateImage would draw turned and then take back through PNG, made by moving the
// pixels straight to their turned places, where that gives exactly the same pixels: a quarter or half
// turn without mirroring of an opaque, untagged picture at one pixel per point. There the drawing
// moves every pixel whole and the PNG round trip loses nothing. Nullopt elsewhere.
std::optional<graphics::Image> turnWithoutRedraw(const graphics::Image& image, std::int64_t degrees, bool mirror);

}  // namespace dobrelant::services
