#include "platform/graphics/CodeGenerators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/TextUtfEncoding.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

constexpr int kQrQuietZone = 4;
constexpr int kBarHeight = 32;
// zxing-cpp's level scale runs 0 to 8; 1 selects L.
constexpr int kQrLevelL = 1;
// The most characters any QR code at level L holds (7089 digits in numeric mode; 2953 bytes in byte
// mode, less the UTF-8 mark) and the most the Code 128 writer takes. A longer text is refused by
// its length before it is copied or encoded, work that grows with the text only to fail.
constexpr std::size_t kMostQrCharacters = 7089;
constexpr std::size_t kMostCode128Characters = 80;

std::optional<Image> imageOfModules(const ZXing::BitMatrix& modules, int border) {
  const int width = modules.width() + 2 * border;
  const int height = modules.height() + 2 * border;
  if (!isAllowedPixelSize(width, height)) return std::nullopt;
  auto bitmap = std::make_shared<Bitmap>(width, height);
  std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), std::uint8_t{255});
  for (int y = 0; y < modules.height(); ++y) {
    std::uint8_t* row = bitmap->row(y + border);
    for (int x = 0; x < modules.width(); ++x) {
      if (modules.get(x, y)) std::memset(row + (x + border) * 4, 0, 3);
    }
  }
  return Image(std::move(bitmap));
}

}  // namespace

std::optional<Image> qrCodeImage(std::string_view utf8Text) {
  if (utf8Text.size() > kMostQrCharacters) return std::nullopt;
  const std::string text(utf8Text);
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  try {
    // Without the character set zxing-cpp takes the text as Latin-1 and throws on anything beyond.
    const ZXing::BitMatrix modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                         .setEncoding(ZXing::CharacterSet::UTF8)
                                         .setEccLevel(kQrLevelL)
                                         .setMargin(0)
                                         .encode(ZXing::TextUtfEncoding::FromUtf8(text), 0, 0);
    return imageOfModules(modules, kQrQuietZone);
  } catch (const std::exception&) {
    return std::nullopt;  // more data than the largest symbol holds
  }
}

std::optional<Image> code128Image(std::string_view text, int quietSpace) {
  const auto sevenBit = [](char c) { return static_cast<unsigned char>(c) < 128; };
  const bool encodable =
      !text.empty() && text.size() <= kMostCode128Characters && std::all_of(text.begin(), text.end(), sevenBit);
  if (!encodable || quietSpace < 0 || quietSpace > 1000) return std::nullopt;
  try {
    const ZXing::BitMatrix bars = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                      .setMargin(0)
                                      .encode(std::wstring(text.begin(), text.end()), 0, kBarHeight);
    return imageOfModules(bars, quietSpace);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Image magnified(const Image& image, int factor) {
  if (image.empty() || factor < 1 || !isAllowedPixelSize(std::int64_t{image.pixelWidth()} * factor,
                                                         std::int64_t{image.pixelHeight()} * factor)) {
    return {};
  }
  const Bitmap& source = *image.bitmap();
  auto bitmap = std::make_shared<Bitmap>(source.width * factor, source.height * factor);
  for (int y = 0; y < bitmap->height; ++y) {
    const std::uint8_t* from = source.row(y / factor);
    std::uint8_t* to = bitmap->row(y);
    for (int x = 0; x < bitmap->width; ++x) std::memcpy(to + x * 4, from + (x / factor) * 4, 4);
  }
  return Image(std::move(bitmap));
}

namespace {

struct FontDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

using Surface = CairoSurface;
using Cairo = CairoContext;
using Layout = GObjectPtr<PangoLayout>;

Layout captionLayout(cairo_t* cairo, const std::string& text, double pointSize) {
  Layout layout(pango_cairo_create_layout(cairo));
  std::unique_ptr<PangoFontDescription, FontDeleter> font(pango_font_description_from_string("Sans"));
  pango_font_description_set_absolute_size(font.get(), pointSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

}  // namespace

Image captionImage(std::string_view utf8Text, double pointSize) {
  if (utf8Text.empty() || !(pointSize > 0) || utf8Text.size() > 1'000'000) return {};
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(utf8Text.data(), static_cast<gssize>(utf8Text.size())), &g_free);
  const std::string text(valid.get());

  // Measured on a scratch surface, then drawn on one of exactly the measured size.
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  Cairo measuring(cairo_create(scratch.get()));
  int width = 0, height = 0;
  pango_layout_get_pixel_size(captionLayout(measuring.get(), text, pointSize).get(), &width, &height);
  if (!isAllowedPixelSize(width, height)) return {};

  auto bitmap = std::make_shared<Bitmap>(Bitmap::transparent(width, height));
  Surface surface(cairo_image_surface_create_for_data(bitmap->pixels.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                      bitmap->stride));
  Cairo cairo(cairo_create(surface.get()));
  cairo_set_source_rgba(cairo.get(), 0, 0, 0, 1);
  pango_cairo_show_layout(cairo.get(), captionLayout(cairo.get(), text, pointSize).get());
  cairo.reset();
  cairo_surface_flush(surface.get());
  return Image(std::move(bitmap));
}

}  // namespace dobrelant::graphics
