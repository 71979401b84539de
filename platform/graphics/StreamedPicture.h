#pragma once
#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageRenderer.h"

namespace dobrelant::graphics {

// A picture whose rows arrive top to bottom from a decoder, drawn into renderers that draw a band
// at a time: each band gets the rows it shows plus the few its filter reads beyond them, and only
// those rows are held, so a photo costs the memory of a band rather than of all its pixels.
class StreamedPicture {
 public:
  // Fills rows `first` onwards of `rows` with the picture's next `count` rows; false on failure.
  using RowSource = std::function<bool(Bitmap& rows, int first, int count)>;

  // A picture of width x height stored pixels at `scale` pixels per point, shown turned by
  // `orientation` as an Image of these pixels would be.
  StreamedPicture(int width, int height, double scale, Orientation orientation, RowSource source);

  // The size in points, as an Image of these pixels has.
  Size size() const;

  // What context.draw(image, rect) draws of the whole picture, within what the context can still
  // change. The stored rows shown must come no higher than the last drawing's: a band above rows
  // already passed, or a source that fails, draws nothing more and marks the picture failed. A
  // turned picture streams when the context's bands run across its stored rows
  // (ImageRenderer::bands across the orientation); drawn in upright bands, it holds every row.
  void draw(RendererContext& context, const Rect& rect);
  bool failed() const { return failed_; }

 private:
  // Makes rows [first, last) the held ones, reading what is new.
  bool hold(int first, int last);

  int width_;
  int height_;
  double scale_;
  Orientation orientation_;
  RowSource source_;
  std::shared_ptr<Bitmap> held_;  // its height is the count of rows held, from heldFirst_
  int heldFirst_ = 0;
  int read_ = 0;  // rows taken from the source so far
  bool failed_ = false;
};

}  // namespace dobrelant::graphics
