#include "tools/sample_photos/PageRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <opencv2/imgproc.hpp>

#include "tools/sample_photos/TextGenerator.h"

namespace sample_photos {
namespace {

struct SurfaceRelease { void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); } };
struct ContextRelease { void operator()(cairo_t* c) const { cairo_destroy(c); } };
struct LayoutRelease { void operator()(PangoLayout* l) const { g_object_unref(l); } };
struct FontRelease { void operator()(PangoFontDescription* f) const { pango_font_description_free(f); } };

// Lays out `text` in a column and draws it at `y`; answers the height it took.
double drawText(cairo_t* cr, const std::string& text, const char* font, double sizePx, double x, double y,
                double width, bool justify) {
  std::unique_ptr<PangoLayout, LayoutRelease> layout(pango_cairo_create_layout(cr));
  std::unique_ptr<PangoFontDescription, FontRelease> description(pango_font_description_from_string(font));
  pango_font_description_set_absolute_size(description.get(), sizePx * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), description.get());
  pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_justify(layout.get(), justify);
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), nullptr, &height);
  return height;
}

void drawTable(cairo_t* cr, Random& random, double x, double y, double width, double rowHeight, int rows,
               double fontPx) {
  const int columns = random.integer(3, 5);
  cairo_set_line_width(cr, std::max(1.0, rowHeight * 0.04));
  for (int r = 0; r <= rows; ++r) {
    cairo_move_to(cr, x, y + r * rowHeight);
    cairo_line_to(cr, x + width, y + r * rowHeight);
  }
  for (int c = 0; c <= columns; ++c) {
    cairo_move_to(cr, x + c * width / columns, y);
    cairo_line_to(cr, x + c * width / columns, y + rows * rowHeight);
  }
  cairo_stroke(cr);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const std::string cell = r == 0 || c == 0 ? randomWord(random) : std::to_string(random.integer(1, 9999));
      drawText(cr, cell, r == 0 ? "DejaVu Sans Bold" : "DejaVu Sans", fontPx, x + c * width / columns + fontPx * 0.4,
               y + r * rowHeight + (rowHeight - fontPx * 1.2) / 2, width / columns, false);
    }
}

// Dark photographs and filled panels over much of the sheet, as on a brochure or a photo print;
// sometimes one runs to the sheet's edge.
void drawPictures(cairo_t* cr, Random& random, double width, double height, double margin) {
  const int count = random.integer(1, 3);
  for (int i = 0; i < count; ++i) {
    const double inset = random.chance(0.25) ? 0 : margin;
    const double w = random.uniform(0.4, 1.0) * (width - 2 * inset);
    const double h = random.uniform(0.2, 0.8) * (height - 2 * inset);
    const double x = inset + random.uniform(0, 1) * (width - 2 * inset - w);
    const double y = inset + random.uniform(0, 1) * (height - 2 * inset - h);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x, y, x + w * random.uniform(0, 1), y + h);
    for (double stop : {0.0, 1.0})
      cairo_pattern_add_color_stop_rgb(gradient, stop, random.uniform(0, 0.6), random.uniform(0, 0.6), random.uniform(0, 0.6));
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // Blobs near the panel's edge stay inside it, off the margin.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (int blob = random.integer(2, 8); blob > 0; --blob) {
      cairo_set_source_rgb(cr, random.uniform(0, 1), random.uniform(0, 1), random.uniform(0, 1));
      cairo_arc(cr, x + random.uniform(0, w), y + random.uniform(0, h), random.uniform(0.03, 0.2) * w, 0, 2 * CV_PI);
      cairo_fill(cr);
    }
    cairo_reset_clip(cr);
  }
}

}  // namespace

cv::Mat renderPage(int pixelWidth, Random& random, const PageLook& look) {
  const int pixelHeight = static_cast<int>(std::lround(pixelWidth * std::sqrt(2.0)));
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight));
  std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
  cairo_t* cr = context.get();

  const double paper = random.uniform(look.minPaper, look.maxPaper);
  cairo_set_source_rgb(cr, paper, paper * random.uniform(0.97, 1.0), paper * random.uniform(0.92, 1.0));
  cairo_paint(cr);

  const double unit = pixelWidth / 210.0;  // one millimetre of the sheet
  const double margin = random.uniform(18, 28) * unit;
  const double column = pixelWidth - 2 * margin;
  const double bodyPx = random.uniform(3.4, 4.2) * unit;
  const char* bodyFont = random.chance(0.5) ? "DejaVu Serif" : "DejaVu Sans";
  double y = margin;

  cairo_set_source_rgb(cr, 0.08, 0.08, 0.1);
  y += drawText(cr, randomTitle(random), "DejaVu Sans Bold", bodyPx * 2, margin, y, column, false) + bodyPx * 1.5;
  const double bottom = pixelHeight - margin - bodyPx * 6;
  bool tableDrawn = false;
  while (y < bottom - bodyPx * 8) {
    if (!tableDrawn && y > pixelHeight * 0.4 && random.chance(0.5)) {
      const int rows = random.integer(3, 6);
      drawTable(cr, random, margin, y, column, bodyPx * 2, rows, bodyPx * 0.9);
      y += rows * bodyPx * 2 + bodyPx * 1.5;
      tableDrawn = true;
      continue;
    }
    y += drawText(cr, randomParagraph(random), bodyFont, bodyPx, margin, y, column, true) + bodyPx;
  }
  // Signature line near the foot of the page.
  cairo_set_line_width(cr, std::max(1.0, unit * 0.3));
  cairo_move_to(cr, pixelWidth - margin - column * 0.4, pixelHeight - margin - bodyPx * 2);
  cairo_line_to(cr, pixelWidth - margin, pixelHeight - margin - bodyPx * 2);
  cairo_stroke(cr);
  drawText(cr, randomTitle(random), bodyFont, bodyPx * 0.9, pixelWidth - margin - column * 0.4,
           pixelHeight - margin - bodyPx * 1.6, column * 0.4, false);

  if (look.pictures) drawPictures(cr, random, pixelWidth, pixelHeight, margin);

  cairo_surface_flush(surface.get());
  const cv::Mat bgrx(pixelHeight, pixelWidth, CV_8UC4, cairo_image_surface_get_data(surface.get()),
                     static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get())));
  cv::Mat bgr;
  cv::cvtColor(bgrx, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

void releaseFontCaches() {
  pango_cairo_font_map_set_default(nullptr);
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace sample_photos
