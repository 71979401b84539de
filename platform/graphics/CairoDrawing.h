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
struct GObjectRelease {
  void operator()(void* object) const;
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextRelease>;
// A Pango layout (or any other GLib object) released with its last reference.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

// A blank (transparent) bitmap with a Cairo surface and drawing context over its pixels; the
// context is null when the size is not allowed or Cairo cannot use it. Drawing lands straight in
// `bitmap` (after flush), so taking the picture needs no copy. Movable: the pixels stay put.
struct CairoCanvas {
  std::unique_ptr<Bitmap> bitmap;
  CairoSurface surface;
  CairoContext context;

  // The pixels drawn so far, as a new image; the canvas stays usable.
  Image snapshot(double scale = 1) const;
  // The pixels drawn, handed over without a copy; the canvas is spent.
  Image release(double scale = 1) &&;
};
CairoCanvas makeCanvas(int pixelWidth, int pixelHeight);

// Fills `userRect` (in the context's user space) with the bitmap, whose pixel positions map into
// user space by `pixelToUser`. Edges are padded rather than faded, so a scaled bitmap keeps its
// border pixels.
void paintBitmap(cairo_t* context, const Bitmap& bitmap, const Rect& userRect, const AffineTransform& pixelToUser);

void fillRect(cairo_t* context, const Rect& userRect, const Color& color);

// The bounding box, in user space, of the clip grown by `pixels` device pixels on every side.
Rect clipRectInUserSpace(cairo_t* context, double pixels);

}  // namespace dobrelant::graphics
