#pragma once
#include <functional>

#include "platform/graphics/Geometry.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::graphics {

// What a caller will draw a decoded picture at: given the picture's upright size in points, the
// upright size in pixels that the caller's drawing needs. A decoder that can shrink while it
// decodes then decodes no more pixels than that, and never fewer.
using DrawnPixelSize = std::function<Size(Size uprightPoints)>;

// The smallest k of 1, 2, 4 and 8 (the fast ones) for which a width x height picture shrunk to k/8
// still has at least `needed` pixels on each side (stored axes). Only scales at which both sides come out whole are
// chosen, so the shrunk picture shows exactly the full one and keeps its size in points; a side
// that is not a number asks for the full picture (8).
int coveringEighths(int width, int height, Size needed);

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END
