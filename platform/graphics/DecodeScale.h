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

// The k of k/8 to decode a width x height picture at so that it still has at least `needed` pixels
// on each side (stored axes): the smallest of the fast 1, 2, 4 and 8 that covers, unless drawing
// that down to `needed` would shrink by more than the fast bilinear filter does; then the smallest
// k from 1 to 8 that covers. Only scales at which both sides come out whole are chosen, so the
// shrunk picture shows exactly the full one and keeps its size in points; a side that is not a
// number asks for the full picture (8).
int coveringEighths(int width, int height, Size needed);

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END
