#include "platform/graphics/StreamedPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/Orientation.h"

namespace dobrelant::graphics {
namespace {

// What a drawing filter reads beyond the rows it fills: Cairo's filters reach a little over one
// source pixel past a device pixel's footprint, so two device pixels around the band and two
// source rows around those cover every sample the band's pixels take.
constexpr double kFilterReachPixels = 2;
constexpr int kFilterReachRows = 2;

}  // namespace

StreamedPicture::StreamedPicture(int width, int height, double scale, Orientation orientation, RowSource source)
    : width_(width), height_(height), scale_(scale > 0 ? scale : 1), orientation_(orientation),
      source_(std::move(source)), held_(std::make_shared<Bitmap>()) {}

Size StreamedPicture::size() const {
  const Size stored{width_ / scale_, height_ / scale_};
  return swapsAxes(orientation_) ? Size{stored.height, stored.width} : stored;
}

void StreamedPicture::draw(RendererContext& context, const Rect& rect) {
  if (failed_ || width_ <= 0 || height_ <= 0 || !(rect.width() > 0) || !(rect.height() > 0) ||
      !std::isfinite(rect.minX()) || !std::isfinite(rect.minY())) {
    return;
  }
  // Where each stored pixel lands, as context.draw places an Image of them: turns and mirrors keep
  // the axes, so the part of the canvas still open maps to a range of stored rows.
  const Size upright = size();
  const AffineTransform toRect =
      storedToUpright(orientation_, width_, height_)
          .concatenated({rect.width() / (upright.width * scale_), 0, 0, rect.height() / (upright.height * scale_),
                         rect.minX(), rect.minY()});
  const Rect visible = toRect.inverted().apply(context.visibleRect(kFilterReachPixels));
  if (!std::isfinite(visible.minY()) || !std::isfinite(visible.maxY())) return;
  const auto row = [this](double at) { return static_cast<int>(std::clamp(at, 0.0, 1.0 * height_)); };
  const int first = row(std::floor(visible.minY()) - kFilterReachRows);
  const int last = row(std::ceil(visible.maxY()) + kFilterReachRows);
  if (first >= last) return;
  if (!hold(first, last)) {
    failed_ = true;
    return;
  }
  // The held rows drawn where they lie in the whole picture, so that every pixel of the band
  // samples the picture where the whole picture's drawing does. The image lives only for this
  // drawing: the next band moves other rows into the same pixels.
  const Rect part = toRect.apply(Rect{{0, 1.0 * heldFirst_}, {1.0 * width_, 1.0 * held_->height}});
  context.draw(Image(held_, 1, orientation_), part);
}

bool StreamedPicture::hold(int first, int last) {
  const int heldLast = heldFirst_ + held_->height;  // == read_
  if (first < heldFirst_) return false;
  last = std::max(last, heldLast);  // rows already read stay held rather than being read again
  const int kept = std::max(0, heldLast - first);
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
  if (held_->pixels.size() < rowBytes * static_cast<std::size_t>(last - first)) {
    auto larger = std::make_shared<Bitmap>(width_, last - first);
    if (kept > 0) std::memcpy(larger->row(0), held_->row(first - heldFirst_), kept * rowBytes);
    held_ = std::move(larger);
  } else if (kept > 0 && first > heldFirst_) {
    std::memmove(held_->row(0), held_->row(first - heldFirst_), kept * rowBytes);
  }
  held_->height = last - first;
  heldFirst_ = first;
  // Rows that no drawing showed are read into the held rows and dropped (nothing is kept then).
  while (read_ < first) {
    const int skipped = std::min(first - read_, held_->height);
    if (!source_(*held_, 0, skipped)) return false;
    read_ += skipped;
  }
  if (read_ < last) {
    if (!source_(*held_, read_ - first, last - read_)) return false;
    read_ = last;
  }
  return true;
}

}  // namespace dobrelant::graphics
