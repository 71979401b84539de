#include "platform/graphics/ImageRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/Orientation.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {
namespace {

std::atomic<double> screenScale{1.0};

class CairoRendererContext final : public RendererContext {
 public:
  explicit CairoRendererContext(cairo_t* context) : context_(context) {}

  void translate(double x, double y) override { cairo_translate(context_, x, y); }
  void rotate(double radians) override { cairo_rotate(context_, radians); }
  void scale(double sx, double sy) override { cairo_scale(context_, sx, sy); }

  void draw(const Image& image, const Rect& rect) override {
    if (image.empty()) return;
    const Bitmap& bitmap = *image.bitmap();
    const double uprightWidth = image.swapsAxes() ? bitmap.height : bitmap.width;
    const double uprightHeight = image.swapsAxes() ? bitmap.width : bitmap.height;
    const AffineTransform uprightToRect{rect.width() / uprightWidth, 0, 0, rect.height() / uprightHeight,
                                        rect.minX(), rect.minY()};
    paintBitmap(context_, bitmap, rect,
                storedToUpright(image.orientation(), bitmap.width, bitmap.height).concatenated(uprightToRect));
  }

  void fill(const Rect& rect, const Color& color) override { fillRect(context_, rect, color); }

  Rect visibleRect(double pixels) const override { return clipRectInUserSpace(context_, pixels); }

 private:
  cairo_t* context_;
};

// Rows per band: a band of an A4 page at 200 dpi is about 200 KiB, which stays in the cache
// between drawing it and encoding it; 16 rows are also what a 4:2:0 JPEG encoder takes at a time.
constexpr int kBandRows = 32;

// Draws the renderer's picture: what image() draws on its canvas, and bands() on each band.
void drawOnto(cairo_t* context, bool opaque, double scale, const std::function<void(RendererContext&)>& draw) {
  if (opaque) {
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
  }
  cairo_scale(context, scale, scale);
  CairoRendererContext rendererContext(context);
  draw(rendererContext);
}

}  // namespace

double mainScreenScale() { return screenScale.load(std::memory_order_relaxed); }

int pixelsForPoints(double points, double scale) {
  const double pixels = points * scale;
  if (!std::isfinite(pixels) || pixels <= 0 || pixels > 1e9) return 0;
  return static_cast<int>(std::ceil(pixels - 1e-6));
}

void setMainScreenScale(double scale) {
  if (std::isfinite(scale) && scale > 0) screenScale.store(scale, std::memory_order_relaxed);
}

ImageRenderer::ImageRenderer(Size size, Format format) : size_(size), format_(format) {}

double ImageRenderer::pixelScale() const {
  return format_.scale > 0 && std::isfinite(format_.scale) ? format_.scale : mainScreenScale();
}

int ImageRenderer::pixelWidth() const { return pixelsForPoints(size_.width, pixelScale()); }
int ImageRenderer::pixelHeight() const { return pixelsForPoints(size_.height, pixelScale()); }

Image ImageRenderer::image(const std::function<void(RendererContext&)>& draw) const {
  const double scale = pixelScale();
  CairoCanvas canvas = makeCanvas(pixelWidth(), pixelHeight());
  if (!canvas.context) return {};
  drawOnto(canvas.context.get(), format_.opaque, scale, draw);
  return std::move(canvas).release(scale);
}

bool ImageRenderer::bands(const std::function<void(RendererContext&)>& draw, const BandSink& take,
                          Orientation across) const {
  const double scale = pixelScale();
  const int width = pixelWidth();
  const int height = pixelHeight();
  if (!isAllowedPixelSize(width, height)) return false;
  const int bandWidth = swapsAxes(across) ? height : width;
  const int rowsAcross = swapsAxes(across) ? width : height;
  // The picture's pixels moved to where `across` keeps them, before anything else is drawn.
  const AffineTransform toStored = storedToUpright(across, bandWidth, rowsAcross).inverted();
  const cairo_matrix_t storedMatrix{toStored.a, toStored.b, toStored.c, toStored.d, toStored.tx, toStored.ty};
  CairoCanvas canvas = makeCanvas(bandWidth, std::min(rowsAcross, kBandRows));
  if (!canvas.context) return false;
  cairo_surface_t* surface = canvas.surface.get();
  for (int top = 0; top < rowsAcross; top += kBandRows) {
    std::fill(canvas.bitmap->pixels.begin(), canvas.bitmap->pixels.end(), std::uint8_t{0});
    cairo_surface_mark_dirty(surface);
    // The band's rows are the picture's rows from `top`: the device offset moves everything drawn
    // up by that much, and a fresh context starts from the same state image() starts from.
    cairo_surface_set_device_offset(surface, 0, -top);
    const CairoContext context(cairo_create(surface));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_transform(context.get(), &storedMatrix);
    drawOnto(context.get(), format_.opaque, scale, draw);
    cairo_surface_flush(surface);
    if (!take(*canvas.bitmap, std::min(kBandRows, rowsAcross - top))) return false;
  }
  return true;
}

Image ImageRenderer::imageAcross(Orientation stored, const std::function<void(RendererContext&)>& draw) const {
  const int width = pixelWidth();
  const int height = pixelHeight();
  if (!isAllowedPixelSize(width, height)) return {};
  const int storedHeight = swapsAxes(stored) ? width : height;
  Bitmap upright(width, height);  // every pixel is placed from a band
  int top = 0;
  const bool drawn = bands(
      draw,
      [&](const Bitmap& band, int rows) {
        placeStoredRows(band, rows, top, band.width, storedHeight, stored, upright);
        top += rows;
        return true;
      },
      stored);
  if (!drawn) return {};
  return Image(std::make_shared<const Bitmap>(std::move(upright)), pixelScale(), Orientation::up);
}

}  // namespace dobrelant::graphics
