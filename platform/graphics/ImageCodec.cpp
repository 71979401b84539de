#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/foundation/PathText.h"
#include "platform/foundation/RegularFile.h"
#include "platform/graphics/ImageRenderer.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLayout.h"
#include "platform/graphics/PixelLimits.h"
#include "platform/graphics/PngCodec.h"

namespace dobrelant::graphics {
namespace {

// A quality fraction q becomes libjpeg's scale as round(q x 100), kept within 1..100: 0.70, 0.40
// and 0.20 give 70, 40 and 20, and 0 still gives a viewable (quality 1) file.
int libjpegQuality(double quality) {
  const double fraction = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
  return std::clamp(static_cast<int>(std::lround(fraction * 100)), 1, 100);
}

// 72 x the scale, within the 1..65535 that the JFIF density field holds.
int jfifDensity(double scale) { return static_cast<int>(std::clamp(std::lround(72 * scale), 1L, 65535L)); }

bool hasWellFormedPixels(const Image& image) { return !image.empty() && isWellFormed(*image.bitmap()); }

// Encoders write the picture as it shows; an up image needs no rearranged copy of its pixels.
template <typename Encode>
std::vector<std::uint8_t> encodeUpright(const Image& image, Encode encode) {
  if (image.orientation() == Orientation::up) return encode(*image.bitmap());
  return encode(uprightBitmap(*image.bitmap(), image.orientation()));
}

}  // namespace

std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, double scale) {
  return decodeImage(bytes, scale, {});
}

std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, double scale, const DrawnPixelSize& drawnSize) {
  if (looksLikeJPEG(bytes)) return decodeJPEGData(bytes, scale, drawnSize);
  if (looksLikePNG(bytes)) return decodePNGData(bytes, scale);
  return std::nullopt;
}

std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, double scale, const DrawnPixelSize& drawnSize,
                                 PixelLayout layout) {
  if (looksLikeJPEG(bytes)) return decodeJPEGData(bytes, scale, drawnSize, layout);
  return decodeImage(bytes, scale, drawnSize);
}

std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale) {
  return loadImageFile(path, scale, {});
}

std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale, const DrawnPixelSize& drawnSize) {
  return loadImageFile(path, scale, drawnSize, PixelLayout::asStored);
}

std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale, const DrawnPixelSize& drawnSize,
                                   PixelLayout layout) {
  if (foundation::holdsNulByte(path.native())) return std::nullopt;
  // Opened as every named file is, so a FIFO or a device given as a picture is refused at once.
  const std::unique_ptr<std::FILE, FileCloser> file(foundation::openRegularFileForReading(path.c_str()));
  if (!file) return std::nullopt;
  std::uint8_t signature[8] = {};
  const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
  // A picture is decoded as it is read, so its compressed bytes never sit in memory beside its
  // pixels, and a file is never too large for a picture the layer holds. Only a JPEG carries an
  // orientation; any other picture is stored upright.
  const std::span<const std::uint8_t> start(signature, got);
  if (looksLikeJPEG(start)) return decodeJPEGFile(file.get(), scale, drawnSize, layout);
  if (looksLikePNG(start)) return decodePNGFile(file.get(), scale);
  return std::nullopt;
}

std::vector<std::uint8_t> encodeJPEG(const Image& image, double quality) {
  if (!hasWellFormedPixels(image)) return {};
  return encodeUpright(image, [&](const Bitmap& upright) {
    return encodeJPEGBitmap(upright, libjpegQuality(quality), jfifDensity(image.scale()));
  });
}

std::vector<std::uint8_t> encodeJPEG(const ImageRenderer& renderer, const std::function<void(RendererContext&)>& draw,
                                     double scale, double quality) {
  if (!isAllowedPixelSize(renderer.pixelWidth(), renderer.pixelHeight())) return {};
  JpegRowEncoder encoder(renderer.pixelWidth(), renderer.pixelHeight(), libjpegQuality(quality), jfifDensity(scale));
  if (!renderer.bands(draw, [&](const Bitmap& band, int rows) { return encoder.write(band, rows); })) return {};
  return encoder.finish();
}

std::vector<std::uint8_t> encodePNG(const Image& image) {
  if (!hasWellFormedPixels(image)) return {};
  return encodeUpright(image, encodePNGBitmap);
}

}  // namespace dobrelant::graphics
