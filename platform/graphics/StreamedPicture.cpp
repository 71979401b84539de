#include "platform/graphics/StreamedPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dobrelant::graphics {
namespace {

// What a drawing filter reads beyond the rows it fills: Cairo's filters reach a little over one
// source pixel past a device pixel's footprint, so two device pixels around the band and two
// source rows around those cover every sample the band's pixels take.
constexpr double kFilterReachPixels = 2;
constexpr int kFilterReachRows = 2;

}  // namespace

StreamedPicture::StreamedPicture(int width, int height, double scale, RowSource source)
    : width_(width), height_(height), scale_(scale > 0 ? scale : 1), source_(std::move(source)),
      held_(std::make_shared<Bitmap>()) {}

void StreamedPicture::draw(RendererContext& context, const Rect& rect) {
  if (failed_ || width_ <= 0 || height_ <= 0 || !(rect.height() > 0) || !std::isfinite(rect.minY())) return;
  const Rect visible = context.visibleRect(kFilterReachPixels);
  const double rowsPerUnit = height_ / rect.height();
  const double top = (visible.minY() - rect.minY()) * rowsPerUnit;
  const double bottom = (visible.maxY() - rect.minY()) * rowsPerUnit;
  if (!std::isfinite(top) || !std::isfinite(bottom)) return;
  const auto row = [this](double at) { return static_cast<int>(std::clamp(at, 0.0, 1.0 * height_)); };
  const int first = row(std::floor(top) - kFilterReachRows);
  const int last = row(std::ceil(bottom) + kFilterReachRows);
  if (first >= last) return;
  if (!hold(first, last)) {
    failed_ = true;
    return;
  }
  // The held rows drawn where they lie in the whole picture, so that every pixel of the band
  // samples the picture where the whole picture's drawing does. The image lives only for this
  // drawing: the next band moves other rows into the same pixels.
  const Rect part{{rect.minX(), rect.minY() + heldFirst_ / rowsPerUnit}, {rect.width(), held_->height / rowsPerUnit}};
  context.draw(Image(held_, 1, Orientation::up), part);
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
