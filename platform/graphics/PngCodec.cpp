#include "platform/graphics/PngCodec.h"

#include <cstring>

#include <png.h>

#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's simplified interface keeps its setjmp inside the library: a damaged file makes the
// call return 0 and nothing jumps through our frames. This frees its state on every path.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  ~PngImage() { png_image_free(&image); }
};

void premultiply(Bitmap& bitmap) {
  for (int y = 0; y < bitmap.height; ++y) {
    std::uint8_t* p = bitmap.row(y);
    for (int x = 0; x < bitmap.width; ++x, p += 4) {
      const unsigned alpha = p[3];
      if (alpha == 255) continue;
      for (int channel = 0; channel < 3; ++channel) p[channel] = static_cast<std::uint8_t>((p[channel] * alpha + 127) / 255);
    }
  }
}

Bitmap unpremultiplied(const Bitmap& source) {
  Bitmap straight(source.width, source.height);
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* from = source.row(y);
    std::uint8_t* to = straight.row(y);
    for (int x = 0; x < source.width; ++x, from += 4, to += 4) {
      const unsigned alpha = from[3];
      to[3] = static_cast<std::uint8_t>(alpha);
      for (int channel = 0; channel < 3; ++channel) {
        const unsigned value = alpha == 0 ? 0 : (from[channel] * 255 + alpha / 2) / alpha;
        to[channel] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
      }
    }
  }
  return straight;
}

}  // namespace

bool looksLikePNG(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

std::optional<Image> decodePNGData(std::span<const std::uint8_t> bytes, double scale) {
  if (!looksLikePNG(bytes)) return std::nullopt;
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) return std::nullopt;
  if (!isAllowedPixelSize(png.image.width, png.image.height)) return std::nullopt;
  png.image.format = PNG_FORMAT_BGRA;
  Bitmap bitmap(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  if (!png_image_finish_read(&png.image, nullptr, bitmap.pixels.data(), bitmap.stride, nullptr)) {
    return std::nullopt;
  }
  premultiply(bitmap);
  return Image(std::make_shared<const Bitmap>(std::move(bitmap)), scale, Orientation::up);
}

std::vector<std::uint8_t> encodePNGBitmap(const Bitmap& upright) {
  const Bitmap straight = unpremultiplied(upright);
  PngImage png;
  png.image.width = static_cast<png_uint_32>(straight.width);
  png.image.height = static_cast<png_uint_32>(straight.height);
  png.image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(png.image, size, 0, straight.pixels.data(), straight.stride, nullptr)) {
    return {};
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png.image, bytes.data(), &size, 0, straight.pixels.data(), straight.stride,
                                 nullptr)) {
    return {};
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace dobrelant::graphics
