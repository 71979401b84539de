#pragma once
// Cairo behind the view layer's drawing interfaces; private to this module.
#include <cairo.h>

#include "platform/graphics/CairoDrawing.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DrawContext.h"

namespace dobrelant::ui {

class CairoDrawContext final : public DrawContext {
 public:
  explicit CairoDrawContext(cairo_t* cr) : cr_(cr) {}

  void fill(const Path& path, const graphics::Color& color, BlendMode mode, double alpha) override;
  void stroke(const Path& path, const graphics::Color& color, BlendMode mode, double alpha) override;
  void drawImage(const graphics::Image& image, const graphics::Rect& rect,
                 std::optional<graphics::Color> tint) override;
  void drawText(std::string_view text, const graphics::Rect& rect, const TextStyle& style) override;

  cairo_t* cairo() const { return cr_; }

 private:
  void paintShape(const Path& path, const graphics::Color& color, BlendMode mode, double alpha, bool stroke);

  cairo_t* cr_;
};

// A Cairo surface over a bitmap's pixels (same layout); the bitmap must outlive it.
graphics::CairoSurface surfaceOver(const graphics::Bitmap& bitmap);

// Adds the path's elements to the current Cairo path.
void addPath(cairo_t* cr, const Path& path);
void addRoundedRect(cairo_t* cr, const graphics::Rect& rect, double radius);

}  // namespace dobrelant::ui
