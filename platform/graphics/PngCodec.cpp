#include "platform/graphics/PngCodec.h"

#include <cstring>
#include <new>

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

// The full libpng interface, for the compression settings: pages are re-encoded on every turn,
// so speed matters more than the last few percent of size. libpng reports failures by
// longjmp to the setjmp in write(); only libpng's C frames lie in between.
class PngWriter {
 public:
  PngWriter() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_) info_ = png_create_info_struct(png_);
  }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }

  bool write(const Bitmap& straight, std::vector<std::uint8_t>& out) {
    if (!png_ || !info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_write_fn(png_, &out, append, nullptr);
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(straight.width), static_cast<png_uint_32>(straight.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png_, 3);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png_, info_);
    png_set_bgr(png_);
    for (int y = 0; y < straight.height; ++y) png_write_row(png_, straight.row(y));
    png_write_end(png_, nullptr);
    return true;
  }

 private:
  static void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool stored = true;
    try {
      out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
      stored = false;  // an exception must not unwind through libpng's C frames
    }
    if (!stored) png_error(png, "out of memory");
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The pixels of the PNG whose header `png` has read: refused above the pixel limit before anything
// is allocated for them.
std::optional<Image> finishReading(PngImage& png, double scale) {
  if (!isAllowedPixelSize(png.image.width, png.image.height)) return std::nullopt;
  png.image.format = PNG_FORMAT_BGRA;
  Bitmap bitmap(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  if (!png_image_finish_read(&png.image, nullptr, bitmap.pixels.data(), bitmap.stride, nullptr)) {
    return std::nullopt;
  }
  premultiply(bitmap);
  return Image(std::make_shared<const Bitmap>(std::move(bitmap)), scale, Orientation::up);
}

}  // namespace

bool looksLikePNG(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

std::optional<Image> decodePNGData(std::span<const std::uint8_t> bytes, double scale) {
  if (!looksLikePNG(bytes)) return std::nullopt;
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) return std::nullopt;
  return finishReading(png, scale);
}

std::optional<Image> decodePNGFile(std::FILE* file, double scale) {
  PngImage png;
  if (file == nullptr || !png_image_begin_read_from_stdio(&png.image, file)) return std::nullopt;
  return finishReading(png, scale);
}

std::vector<std::uint8_t> encodePNGBitmap(const Bitmap& upright) {
  const Bitmap straight = unpremultiplied(upright);
  std::vector<std::uint8_t> bytes;
  PngWriter writer;
  if (!writer.write(straight, bytes)) return {};
  return bytes;
}

}  // namespace dobrelant::graphics
