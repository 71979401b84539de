#include "platform/graphics/CairoDrawing.h"

#include <glib-object.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/AreaShrink.h"
#include "platform/graphics/MatrixTolerance.h"
#include "platform/graphics/PixelLimits.h"

namespace dobrelant::graphics {

void GObjectRelease::operator()(void* object) const { g_object_unref(object); }

namespace {

bool isDrawable(const Rect& r) {
  return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
         std::isfinite(r.height()) && r.width() != 0 && r.height() != 0;
}

// Cairo only reads a source surface, so handing it the const pixels is sound.
CairoSurface surfaceReading(const Bitmap& bitmap) {
  auto* data = const_cast<unsigned char*>(bitmap.pixels.data());
  return CairoSurface(
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.stride));
}

// True when every source pixel lands exactly on one device pixel (quarter turns, mirrors and
// whole-pixel moves at unit scale): sampling the nearest pixel is then exact, and Cairo copies
// such drawings far faster than it filters them.
bool movesWholePixels(const cairo_matrix_t& m) {
  const auto isUnitOrZero = [](double v) { return isNearlyZero(v) || isNearlyZero(std::abs(v) - 1); };
  const bool axisAligned = (isNearlyZero(m.xy) && isNearlyZero(m.yx)) || (isNearlyZero(m.xx) && isNearlyZero(m.yy));
  return axisAligned && isUnitOrZero(m.xx) && isUnitOrZero(m.xy) && isUnitOrZero(m.yx) && isUnitOrZero(m.yy) &&
         isNearlyWhole(m.x0) && isNearlyWhole(m.y0);
}

// Cuts the device pixels already drawn out of the path, so that Cairo draws only the edges around
// them, as pixels the same as it draws them in a whole rectangle (a clip would change how it
// blends the partly covered ones).
void cutOut(cairo_t* context, const PixelBox& drawn) {
  cairo_matrix_t userToDevice;
  cairo_get_matrix(context, &userToDevice);
  cairo_identity_matrix(context);
  cairo_rectangle(context, drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
  cairo_set_matrix(context, &userToDevice);
  cairo_set_fill_rule(context, CAIRO_FILL_RULE_EVEN_ODD);
}

}  // namespace

CairoCanvas makeCanvas(int pixelWidth, int pixelHeight) {
  if (!isAllowedPixelSize(pixelWidth, pixelHeight)) return {};
  CairoCanvas canvas;
  canvas.bitmap = std::make_unique<Bitmap>(Bitmap::transparent(pixelWidth, pixelHeight));
  canvas.surface = CairoSurface(cairo_image_surface_create_for_data(
      canvas.bitmap->pixels.data(), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, canvas.bitmap->stride));
  if (cairo_surface_status(canvas.surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  canvas.context = CairoContext(cairo_create(canvas.surface.get()));
  if (cairo_status(canvas.context.get()) != CAIRO_STATUS_SUCCESS) return {};
  return canvas;
}

Image CairoCanvas::snapshot(double scale) const {
  if (!surface) return {};
  cairo_surface_flush(surface.get());
  return Image(std::make_shared<const Bitmap>(*bitmap), scale, Orientation::up);
}

Image CairoCanvas::release(double scale) && {
  if (!surface) return {};
  cairo_surface_flush(surface.get());
  context.reset();
  surface.reset();
  return Image(std::shared_ptr<const Bitmap>(std::move(bitmap)), scale, Orientation::up);
}

void paintBitmap(cairo_t* context, const Bitmap& bitmap, const Rect& userRect, const AffineTransform& pixelToUser) {
  if (!isDrawable(userRect) || !isWellFormed(bitmap)) return;
  const CairoSurface source = surfaceReading(bitmap);
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return;
  const cairo_matrix_t matrix{pixelToUser.a, pixelToUser.b, pixelToUser.c,
                              pixelToUser.d, pixelToUser.tx, pixelToUser.ty};
  cairo_matrix_t check = matrix;
  if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return;

  cairo_save(context);
  cairo_matrix_t userToDevice;
  cairo_get_matrix(context, &userToDevice);
  cairo_matrix_t pixelToDevice;
  cairo_matrix_multiply(&pixelToDevice, &matrix, &userToDevice);
  const bool nearest = movesWholePixels(pixelToDevice);
  cairo_new_path(context);
  cairo_rectangle(context, userRect.minX(), userRect.minY(), userRect.width(), userRect.height());
  if (!nearest) {
    const auto drawn = shrinkByArea(context, bitmap, userRect, userToDevice, pixelToDevice);
    if (drawn) cutOut(context, *drawn);
  }
  cairo_transform(context, &matrix);
  cairo_set_source_surface(context, source.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(context), nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_fill(context);
  cairo_restore(context);
}

void fillRect(cairo_t* context, const Rect& userRect, const Color& color) {
  if (!isDrawable(userRect)) return;
  cairo_save(context);
  cairo_new_path(context);
  cairo_rectangle(context, userRect.minX(), userRect.minY(), userRect.width(), userRect.height());
  cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
  cairo_fill(context);
  cairo_restore(context);
}

Rect clipRectInUserSpace(cairo_t* context, double pixels) {
  cairo_matrix_t userToDevice;
  cairo_get_matrix(context, &userToDevice);
  cairo_identity_matrix(context);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_clip_extents(context, &x0, &y0, &x1, &y1);
  cairo_set_matrix(context, &userToDevice);
  const double corners[4][2] = {{x0 - pixels, y0 - pixels}, {x1 + pixels, y0 - pixels},
                                {x0 - pixels, y1 + pixels}, {x1 + pixels, y1 + pixels}};
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (const auto& corner : corners) {
    double x = corner[0], y = corner[1];
    cairo_device_to_user(context, &x, &y);
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

}  // namespace dobrelant::graphics
