#pragma once
#include <memory>
#include <optional>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::graphics {

// A bitmap drawing surface of a given pixel size in the low-level drawing model: the origin is
// the bottom-left corner and y grows upwards, and drawing a bitmap into a rectangle shows it
// upright in that system. The transform calls append to the current transform.
class BitmapContext {
 public:
  // nullopt when the size is not positive or too large to allocate.
  static std::optional<BitmapContext> make(int pixelWidth, int pixelHeight);

  BitmapContext(BitmapContext&&) noexcept;
  BitmapContext& operator=(BitmapContext&&) noexcept;
  ~BitmapContext();

  int width() const;
  int height() const;

  void translate(double x, double y);
  void rotate(double radians);
  void scale(double sx, double sy);
  void concatenate(const AffineTransform& transform);

  // Draws the stored pixels (the orientation tag is not applied) into the rectangle.
  void drawBitmap(const Bitmap& bitmap, const Rect& rect);
  void fill(const Rect& rect, const Color& color);

  // A new image of the surface's pixels, scale 1, orientation up.
  Image makeImage() const;

 private:
  struct State;
  explicit BitmapContext(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END
