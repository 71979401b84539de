#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::graphics {

// How the stored pixels must be turned to show the picture upright (EXIF orientations 1..8 map to
// up, upMirrored, down, downMirrored, leftMirrored, right, rightMirrored, left).
enum class Orientation { up = 0, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };

// True for the orientations whose upright picture has the stored width and height swapped.
constexpr bool swapsAxes(Orientation orientation) {
  return orientation == Orientation::left || orientation == Orientation::right ||
         orientation == Orientation::leftMirrored || orientation == Orientation::rightMirrored;
}

// Memory for large pixel buffers: fresh memory of a photo-sized bitmap costs thousands of page
// faults on first touch, so buffers of several megabytes are asked for in huge pages where the
// system offers them.
void* allocatePixelMemory(std::size_t bytes);
void freePixelMemory(void* memory) noexcept;

// Leaves new elements uninitialised: a bitmap is always written whole by whoever makes it, and
// clearing tens of megabytes first would cost as much as the drawing itself.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  T* allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocatePixelMemory(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t) noexcept { freePixelMemory(memory); }
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using PixelBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// Pixels in memory: 8-bit blue, green, red, alpha per pixel, premultiplied alpha, rows `stride`
// bytes apart. This is Cairo's ARGB32 layout and OpenCV's CV_8UC4 BGRA, so both read it in place.
struct Bitmap {
  int width = 0;
  int height = 0;
  int stride = 0;
  PixelBuffer pixels;  // not cleared: the maker writes every pixel

  Bitmap() = default;
  // Pixels left as they come: for makers that write every pixel.
  Bitmap(int w, int h) : width(w), height(h), stride(w * 4), pixels(static_cast<std::size_t>(w) * h * 4) {}
  // Transparent black pixels: for drawing that may leave parts untouched.
  static Bitmap transparent(int w, int h) {
    Bitmap bitmap(w, h);
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), std::uint8_t{0});
    return bitmap;
  }
  std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

// The platform image: shared, immutable pixels with a scale and an orientation tag. Its size is in
// points and already accounts for the orientation (a `left` or `right` image has width and height
// of its pixels swapped). An image without pixels is empty.
class Image {
 public:
  Image() = default;
  Image(std::shared_ptr<const Bitmap> bitmap, double scale = 1.0, Orientation orientation = Orientation::up)
      : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1.0), orientation_(orientation) {}

  bool empty() const { return !bitmap_ || bitmap_->width <= 0 || bitmap_->height <= 0; }
  const std::shared_ptr<const Bitmap>& bitmap() const { return bitmap_; }
  double scale() const { return scale_; }
  Orientation orientation() const { return orientation_; }

  int pixelWidth() const { return bitmap_ ? bitmap_->width : 0; }
  int pixelHeight() const { return bitmap_ ? bitmap_->height : 0; }

  Size size() const {
    if (empty()) return {};
    const double w = bitmap_->width / scale_;
    const double h = bitmap_->height / scale_;
    return swapsAxes() ? Size{h, w} : Size{w, h};
  }

  bool swapsAxes() const { return graphics::swapsAxes(orientation_); }

  Image withScale(double scale) const { return Image(bitmap_, scale, orientation_); }
  Image withOrientation(Orientation orientation) const { return Image(bitmap_, scale_, orientation); }

 private:
  std::shared_ptr<const Bitmap> bitmap_;
  double scale_ = 1.0;
  Orientation orientation_ = Orientation::up;
};

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END
