#pragma once
#include <memory>

#include <cairo.h>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextRelease>;

// A blank (transparent) ARGB32 surface with its drawing context; both null when the size is not
// allowed or Cairo cannot allocate it.
struct CairoCanvas {
  CairoSurface surface;
  CairoContext context;
};
CairoCanvas makeCanvas(int pixelWidth, int pixelHeight);

// Fills `userRect` (in the context's user space) with the bitmap, whose pixel positions map into
// user space by `pixelToUser`. Edges are padded rather than faded, so a scaled bitmap keeps its
// border pixels.
void paintBitmap(cairo_t* context, const Bitmap& bitmap, const Rect& userRect, const AffineTransform& pixelToUser);

void fillRect(cairo_t* context, const Rect& userRect, const Color& color);

// The surface's pixels as a new image of scale 1, orientation up.
Image imageOfSurface(cairo_surface_t* surface, double scale = 1);

}  // namespace dobrelant::graphics
