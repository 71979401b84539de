#include <algorithm>
#include <cmath>

#include "platform/foundation/FileReplacement.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/CairoDrawContext.h"
#include "platform/ui/Rendering.h"
#include "platform/ui/View.h"

namespace dobrelant::ui {

using graphics::Rect;

namespace {

void setColor(cairo_t* cr, const graphics::Color& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

// A soft shadow: the shape repeated in growing, fading rings around its offset copy.
void drawShadow(cairo_t* cr, const Layer& layer, const Rect& local) {
  if (!layer.shadowColor || layer.shadowOpacity <= 0) return;
  const int rings = std::max(1, static_cast<int>(std::ceil(layer.shadowRadius)));
  const double alpha = layer.shadowOpacity / rings;
  for (int i = rings; i >= 1; --i) {
    const double grow = layer.shadowRadius * (i - 1) / rings;
    const Rect r{{local.minX() + layer.shadowOffset.width - grow, local.minY() + layer.shadowOffset.height - grow},
                 {local.width() + 2 * grow, local.height() + 2 * grow}};
    cairo_new_path(cr);
    addRoundedRect(cr, r, layer.cornerRadius + grow);
    setColor(cr, *layer.shadowColor, alpha);
    cairo_fill(cr);
  }
}

void drawBorder(cairo_t* cr, const Layer& layer, const Rect& local) {
  if (layer.borderWidth <= 0) return;
  const double half = layer.borderWidth / 2;
  cairo_new_path(cr);
  addRoundedRect(cr, {{local.minX() + half, local.minY() + half}, {local.width() - 2 * half, local.height() - 2 * half}},
                 std::max(0.0, layer.cornerRadius - half));
  cairo_set_line_width(cr, layer.borderWidth);
  setColor(cr, layer.borderColor);
  cairo_stroke(cr);
}

void renderLayer(cairo_t* cr, const Layer& layer) {
  if (layer.hidden) return;
  cairo_save(cr);
  cairo_translate(cr, layer.frame.minX(), layer.frame.minY());
  const Rect local{{0, 0}, layer.frame.size};
  drawShadow(cr, layer, local);
  if (layer.masksToBounds) {
    addRoundedRect(cr, local, layer.cornerRadius);
    cairo_clip(cr);
  }
  CairoDrawContext context(cr);
  layer.drawContent(context);
  for (const auto& sub : layer.sublayers()) renderLayer(cr, *sub);
  drawBorder(cr, layer, local);
  cairo_restore(cr);
}

}  // namespace

// Friend of View: walks the tree and keeps the custom-drawn content between redraw requests.
class ViewRenderer {
 public:
  explicit ViewRenderer(double scale) : scale_(scale) {}

  void render(cairo_t* cr, View& view, bool isRoot) {
    const double alpha = view.presentationAlpha();
    if (view.hidden_ || alpha <= 0) return;
    cairo_save(cr);
    if (!isRoot) cairo_translate(cr, view.frame_.origin.x, view.frame_.origin.y);
    const bool group = alpha < 1;
    if (group) cairo_push_group(cr);
    const Rect local{{0, 0}, view.frame_.size};
    const Layer& layer = view.layer_;
    drawShadow(cr, layer, local);
    if (view.backgroundColor_) {
      cairo_new_path(cr);
      addRoundedRect(cr, local, layer.cornerRadius);
      setColor(cr, *view.backgroundColor_);
      cairo_fill(cr);
    }
    cairo_save(cr);
    if (layer.masksToBounds) {
      addRoundedRect(cr, local, layer.cornerRadius);
      cairo_clip(cr);
    }
    cairo_translate(cr, -view.boundsOrigin_.x, -view.boundsOrigin_.y);
    CairoDrawContext context(cr);
    view.drawProperties(context);
    if (view.usesCustomDrawing()) paintContent(cr, view);
    for (const auto& sub : layer.sublayers()) renderLayer(cr, *sub);
    const auto children = view.subviews_;
    for (const auto& child : children) render(cr, *child, false);
    cairo_restore(cr);
    drawBorder(cr, layer, local);
    if (group) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
  }

 private:
  // Redraws the view's own content only when asked to (or when its size or the scale changed).
  void paintContent(cairo_t* cr, View& view) {
    const int w = static_cast<int>(std::ceil(view.frame_.size.width * scale_));
    const int h = static_cast<int>(std::ceil(view.frame_.size.height * scale_));
    if (w <= 0 || h <= 0) return;
    const bool stale = !view.content_ || view.contentScale_ != scale_ || view.content_->width != w ||
                       view.content_->height != h;
    if (view.needsDisplay_ || stale) {
      auto bitmap = std::make_shared<graphics::Bitmap>(graphics::Bitmap::transparent(w, h));
      {
        auto surface = surfaceOver(*bitmap);
        graphics::CairoContext content(cairo_create(surface.get()));
        cairo_scale(content.get(), scale_, scale_);
        cairo_translate(content.get(), -view.boundsOrigin_.x, -view.boundsOrigin_.y);
        CairoDrawContext context(content.get());
        view.draw(context, view.bounds());
        cairo_surface_flush(surface.get());
      }
      view.content_ = std::move(bitmap);
      view.contentScale_ = scale_;
      view.needsDisplay_ = false;
    }
    auto surface = surfaceOver(*view.content_);
    cairo_save(cr);
    cairo_translate(cr, view.boundsOrigin_.x, view.boundsOrigin_.y);
    cairo_scale(cr, 1 / scale_, 1 / scale_);
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  double scale_;
};

graphics::Image renderView(View& view, double scale) {
  if (scale <= 0) scale = 1;
  const int w = static_cast<int>(std::ceil(view.frame().width() * scale));
  const int h = static_cast<int>(std::ceil(view.frame().height() * scale));
  if (w <= 0 || h <= 0) return {};
  auto bitmap = std::make_shared<graphics::Bitmap>(graphics::Bitmap::transparent(w, h));
  {
    auto surface = surfaceOver(*bitmap);
    graphics::CairoContext cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    ViewRenderer(scale).render(cr.get(), view, true);
    cairo_surface_flush(surface.get());
  }
  return graphics::Image(std::move(bitmap), scale);
}

bool writePNG(const graphics::Image& image, const std::filesystem::path& path) {
  const auto bytes = graphics::encodePNG(image);
  return !bytes.empty() && !foundation::writeFileReplacing(path, bytes);
}

}  // namespace dobrelant::ui
