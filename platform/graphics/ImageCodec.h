#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::graphics {

class ImageRenderer;
class RendererContext;

// Decodes JPEG or PNG bytes (told apart by their signature). A JPEG's EXIF orientation becomes the
// image's orientation tag; the pixels stay as stored. Corrupt or truncated data gives nullopt,
// never a crash or a partial image.
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, double scale = 1.0);

// Reads and decodes a file; nullopt when it is missing, unreadable or not a JPEG or PNG.
std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale = 1.0);

// The same for a caller that will only draw the picture at `drawnSize`: a JPEG is then decoded
// with fewer pixels where that still covers the drawing (its scale grows to match, so its size in
// points and its orientation tag are those of the whole picture). PNG is always decoded whole.
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, double scale, const DrawnPixelSize& drawnSize);
std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale,
                                   const DrawnPixelSize& drawnSize);

// JPEG at a quality fraction in [0, 1] (clamped). The JFIF segment comes first and records
// 72 x the image's scale as its density in dots per inch (rounded). An image whose orientation is
// not up is written upright. Empty for an empty image.
std::vector<std::uint8_t> encodeJPEG(const Image& image, double quality);

// The JPEG that encodeJPEG gives for renderer.image(draw) at `scale`, drawn a band of rows at a
// time straight into the encoder: the picture is never held whole, so a page costs the memory of
// one band rather than of all its pixels. Empty when the renderer has no pixels.
std::vector<std::uint8_t> encodeJPEG(const ImageRenderer& renderer, const std::function<void(RendererContext&)>& draw,
                                     double scale, double quality);

// PNG of the upright image, with its alpha. Empty for an empty image.
std::vector<std::uint8_t> encodePNG(const Image& image);

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END
