#include "platform/ui/CairoDrawContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/Orientation.h"

namespace dobrelant::ui {

using graphics::Rect;

graphics::CairoSurface surfaceOver(const graphics::Bitmap& bitmap) {
  // Cairo only reads a source surface; the cast does not let it write the shared pixels.
  auto* data = const_cast<unsigned char*>(bitmap.pixels.data());
  return graphics::CairoSurface(
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.stride));
}

void addPath(cairo_t* cr, const Path& path) {
  for (const auto& e : path.elements()) {
    switch (e.kind) {
      case Path::Element::Kind::moveTo: cairo_move_to(cr, e.point.x, e.point.y); break;
      case Path::Element::Kind::lineTo: cairo_line_to(cr, e.point.x, e.point.y); break;
      case Path::Element::Kind::close: cairo_close_path(cr); break;
      case Path::Element::Kind::rect: cairo_rectangle(cr, e.rect.minX(), e.rect.minY(), e.rect.width(), e.rect.height()); break;
      case Path::Element::Kind::oval:
        if (e.rect.width() <= 0 || e.rect.height() <= 0) break;
        cairo_new_sub_path(cr);
        cairo_save(cr);
        cairo_translate(cr, e.rect.minX() + e.rect.width() / 2, e.rect.minY() + e.rect.height() / 2);
        cairo_scale(cr, e.rect.width() / 2, e.rect.height() / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_close_path(cr);
        break;
    }
  }
}

void addRoundedRect(cairo_t* cr, const Rect& r, double radius) {
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

namespace {

cairo_operator_t operatorFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::normal: break;
  }
  return CAIRO_OPERATOR_OVER;
}

void setColor(cairo_t* cr, const graphics::Color& c, double alpha) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

}  // namespace

// Blend modes other than normal go through a group: the shape is drawn normally, then the group
// is blended onto the surface. Blending the shape directly leaves stray colour in transparent
// pixels inside the shape's extents, which later compositing shows.
void CairoDrawContext::paintShape(const Path& path, const graphics::Color& color, BlendMode mode, double alpha,
                                  bool stroke) {
  cairo_save(cr_);
  const bool blended = mode != BlendMode::normal;
  if (blended) cairo_push_group(cr_);
  cairo_new_path(cr_);
  addPath(cr_, path);
  setColor(cr_, color, alpha);
  if (stroke) {
    cairo_set_line_width(cr_, path.lineWidth);
    cairo_stroke(cr_);
  } else {
    cairo_set_fill_rule(cr_, path.usesEvenOddFillRule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
  }
  if (blended) {
    cairo_pop_group_to_source(cr_);
    cairo_set_operator(cr_, operatorFor(mode));
    cairo_paint(cr_);
  }
  cairo_restore(cr_);
}

void CairoDrawContext::fill(const Path& path, const graphics::Color& color, BlendMode mode, double alpha) {
  paintShape(path, color, mode, alpha, false);
}

void CairoDrawContext::stroke(const Path& path, const graphics::Color& color, BlendMode mode, double alpha) {
  paintShape(path, color, mode, alpha, true);
}

void CairoDrawContext::drawImage(const graphics::Image& image, const Rect& rect,
                                 std::optional<graphics::Color> tint) {
  if (image.empty() || rect.isEmpty()) return;
  const auto& bitmap = *image.bitmap();
  auto surface = surfaceOver(bitmap);
  const bool swaps = image.swapsAxes();
  const double uprightW = swaps ? bitmap.height : bitmap.width;
  const double uprightH = swaps ? bitmap.width : bitmap.height;
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_clip(cr_);
  cairo_translate(cr_, rect.minX(), rect.minY());
  cairo_scale(cr_, rect.width() / uprightW, rect.height() / uprightH);
  const graphics::AffineTransform t = graphics::storedToUpright(image.orientation(), bitmap.width, bitmap.height);
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  if (tint) {
    setColor(cr_, *tint, 1.0);
    cairo_mask(cr_, pattern);
  } else {
    cairo_set_source(cr_, pattern);
    cairo_rectangle(cr_, 0, 0, bitmap.width, bitmap.height);
    cairo_fill(cr_);
  }
  cairo_pattern_destroy(pattern);
  cairo_restore(cr_);
}

namespace {

using Layout = graphics::GObjectPtr<PangoLayout>;

// A layout set up for the style within a largest size; the same rules measure and draw text.
Layout makeLayout(cairo_t* cr, std::string_view text, const TextStyle& style, graphics::Size largest) {
  Layout layout(pango_cairo_create_layout(cr));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout.get());

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.font.family.c_str());
  pango_font_description_set_absolute_size(font, style.font.pointSize * PANGO_SCALE);
  pango_font_description_set_weight(font, style.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));

  const bool wraps = style.numberOfLines != 1;
  if (std::isfinite(largest.width)) pango_layout_set_width(layout.get(), static_cast<int>(largest.width * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(),
                        style.lineBreakMode == LineBreakMode::charWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  if (style.lineBreakMode == LineBreakMode::truncatingTail) ellipsize = PANGO_ELLIPSIZE_END;
  if (style.lineBreakMode == LineBreakMode::truncatingHead) ellipsize = PANGO_ELLIPSIZE_START;
  if (style.lineBreakMode == LineBreakMode::truncatingMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
  if (!wraps) {
    pango_layout_set_height(layout.get(), -1);  // one line
    pango_layout_set_ellipsize(layout.get(), ellipsize == PANGO_ELLIPSIZE_NONE ? PANGO_ELLIPSIZE_END : ellipsize);
  } else {
    // Pango ellipsizes after the first line unless told a height; without a limit, nothing is cut.
    if (style.numberOfLines > 0) {
      pango_layout_set_ellipsize(layout.get(), ellipsize);
      pango_layout_set_height(layout.get(), -style.numberOfLines);
    } else if (std::isfinite(largest.height)) {
      pango_layout_set_ellipsize(layout.get(), ellipsize);
      pango_layout_set_height(layout.get(), static_cast<int>(largest.height * PANGO_SCALE));
    }
  }
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
  if (style.alignment == TextAlignment::center) alignment = PANGO_ALIGN_CENTER;
  if (style.alignment == TextAlignment::right) alignment = PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(layout.get(), alignment);
  pango_layout_set_justify(layout.get(), style.alignment == TextAlignment::justified);
  return layout;
}

graphics::Size logicalSize(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
          std::ceil(static_cast<double>(logical.height) / PANGO_SCALE)};
}

}  // namespace

void CairoDrawContext::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
  if (text.empty() || rect.isEmpty()) return;
  cairo_save(cr_);
  Layout layout = makeLayout(cr_, text, style, rect.size);
  const graphics::Size size = logicalSize(layout.get());
  const double y = rect.minY() + std::max(0.0, (rect.height() - size.height) / 2);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_clip(cr_);
  cairo_move_to(cr_, rect.minX(), y);
  setColor(cr_, style.color, 1.0);
  pango_cairo_show_layout(cr_, layout.get());
  cairo_restore(cr_);
}

graphics::Size measureText(std::string_view text, const TextStyle& style, graphics::Size largest) {
  if (text.empty()) return {0, 0};
  graphics::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  graphics::CairoContext cr(cairo_create(surface.get()));
  Layout layout = makeLayout(cr.get(), text, style, largest);
  graphics::Size size = logicalSize(layout.get());
  if (std::isfinite(largest.width)) size.width = std::min(size.width, largest.width);
  return size;
}

}  // namespace dobrelant::ui
