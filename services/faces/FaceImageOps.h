#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace dobrelant::faces {

// Image steps of face description. Sizes and coordinates are in pixels, x to the right and y
// downwards; "upright" is the image as viewed, after its orientation tag is applied.

// The upright size of the image in pixels.
graphics::Size uprightPixelSize(const graphics::Image& image);

// The image itself when it is tagged up; otherwise redrawn upright (same scale, tag up), or the
// input itself when drawing fails.
graphics::Image normalizeOrientation(const graphics::Image& image);

// The upright image turned by `degrees` (positive: clockwise as viewed) about its centre, on a
// transparent canvas the size of the turned bounding box rounded down. The input when drawing fails.
graphics::Image rotateImageByDegrees(const graphics::Image& image, double degrees);

// A rectangle of the upright image mapped into the stored pixel grid of `input`.
graphics::Rect mapFaceRect(const graphics::Rect& upright, const graphics::Image& input);

// The rectangle cut out of the stored grid, clipped to it; keeps the tag and scale. Nothing when
// the clipped rectangle is empty or the image has no pixels.
std::optional<graphics::Image> cropImageRect(const graphics::Image& image, std::int64_t x, std::int64_t y,
                                             std::int64_t width, std::int64_t height);

// The upright image stretched to exactly width x height pixels on a transparent canvas.
std::optional<graphics::Image> resizeImageExact(const graphics::Image& image, int width, int height);

// The upright pixels as red, green, blue bytes, row by row; transparent pixels read as black.
std::optional<std::vector<std::uint8_t>> uprightRGB(const graphics::Image& image);

// The embedding model's input: each channel v as v / 127.5 - 1.
std::optional<std::vector<float>> embeddingPixels(const graphics::Image& image);

// The gender model's input: each channel v as v / 255, as the bytes of the floats.
std::optional<std::vector<std::byte>> genderPixels(const graphics::Image& image);

}  // namespace dobrelant::faces
