#pragma once
#include <functional>
#include <memory>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace dobrelant::graphics {

// The screen scale factor: pixels per point of renderers made at the default density. A setting
// of the platform (default 1, so an image drawn at a size in points gets exactly that many pixels).
double mainScreenScale();
void setMainScreenScale(double scale);

// Pixels for a length in points at a scale: rounded up, forgiving the last bits of floating-point
// error (1653.0000000001 points at scale 1 are 1653 pixels); 0 for a length that gives none.
int pixelsForPoints(double points, double scale);

// The drawing context an ImageRenderer hands to its drawing function: origin top-left, y grows
// downwards, units are points. Drawing an Image honours its orientation tag (it appears upright).
class RendererContext {
 public:
  virtual ~RendererContext() = default;
  virtual void translate(double x, double y) = 0;
  virtual void rotate(double radians) = 0;
  virtual void scale(double sx, double sy) = 0;
  virtual void draw(const Image& image, const Rect& rect) = 0;
  virtual void fill(const Rect& rect, const Color& color) = 0;
  // The part of the canvas that drawing can still change (a band, when drawn in bands), grown by
  // `pixels` device pixels on every side, as a rectangle in the current user units: a picture
  // that arrives a part at a time draws only the part that shows.
  virtual Rect visibleRect(double pixels) const = 0;
};

// Draws into a new image of a size in points at a scale factor (pixels = points x scale, rounded
// up). Not opaque: untouched pixels are transparent; opaque: they are black.
class ImageRenderer {
 public:
  struct Format {
    double scale = 0;  // 0: mainScreenScale()
    bool opaque = false;
  };

  ImageRenderer(Size size, Format format);
  explicit ImageRenderer(Size size) : ImageRenderer(size, Format{}) {}

  // The image carries the renderer's scale and orientation up. An empty image when the size has
  // no pixels or cannot be allocated.
  Image image(const std::function<void(RendererContext&)>& draw) const;

  // The pixel size that image() gives.
  int pixelWidth() const;
  int pixelHeight() const;

  // The same picture as image(), drawn a band of rows at a time into one reused canvas, so that
  // the whole picture is never held: `take` gets each band top to bottom, with the number of its
  // rows that belong to the picture (the last band may be short). False when the size has no
  // pixels, no canvas can be made or `take` answers false.
  // Across an orientation other than up, the bands run across the picture as a photo turned by
  // it stores its pixels (for a turn that swaps the axes, bands pixelHeight() wide): a picture
  // drawn from a turned photo's rows as they arrive then needs only a few of them per band.
  using BandSink = std::function<bool(const Bitmap& band, int rows)>;
  bool bands(const std::function<void(RendererContext&)>& draw, const BandSink& take,
             Orientation across = Orientation::up) const;

  // The same picture as image(), drawn in bands across `stored`, each band turned upright into the
  // image as it is done: a turned photo's page holds the page, not the photo. Empty as image() is.
  Image imageAcross(Orientation stored, const std::function<void(RendererContext&)>& draw) const;

 private:
  double pixelScale() const;

  Size size_;
  Format format_;
};

}  // namespace dobrelant::graphics
