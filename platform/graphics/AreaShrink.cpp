#include "platform/graphics/AreaShrink.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graphics/MatrixTolerance.h"

namespace dobrelant::graphics {
namespace {

// Cairo's good filter averages over the footprint from this shrink on (a footprint of 4/3 source
// pixels); a gentler one it draws bilinearly, and it caps the footprint at 16 source pixels.
constexpr double kLeastFootprint = 1.0 / 0.75;
constexpr double kMostFootprint = 16;
// Pixman places its filter at the middle of one of this many positions per pixel at most.
constexpr double kMostPhases = 128;
constexpr double kFixedOne = 65536;

// How each device pixel of a run along one axis takes the source pixels: `count` of them per
// device pixel, each with its source index (edges padded) and its share of the footprint.
struct AxisTaps {
  int count = 0;
  std::vector<int> index;
  std::vector<float> weight;
};

// Device pixels [first, first + pixels) of an axis on which device = scale * source + offset.
AxisTaps areaTaps(int first, int pixels, double scale, double offset, int sourcePixels) {
  const double footprint = 1 / std::abs(scale);
  // As many phases as keep a phase within 1/128 of the footprint, as Cairo gives pixman.
  int phaseBits = 0;
  while (footprint * (1 << phaseBits) <= kMostPhases) ++phaseBits;
  const int phaseShift = 16 - phaseBits;
  AxisTaps taps;
  taps.count = static_cast<int>(std::ceil(footprint)) + 1;
  taps.index.resize(static_cast<std::size_t>(pixels) * taps.count);
  taps.weight.resize(taps.index.size());
  for (int p = 0; p < pixels; ++p) {
    // In pixman's 16.16 fixed point, so that a position on a phase boundary (as whole-number
    // shrinks give) falls on the same side of it wherever the drawing is moved by whole pixels.
    const std::int64_t fixed = std::llround((first + p + 0.5 - offset) / scale * kFixedOne);
    const std::int64_t phaseMiddle = ((fixed >> phaseShift) << phaseShift) + (std::int64_t{1} << phaseShift) / 2;
    const double centre = static_cast<double>(phaseMiddle) / kFixedOne;
    const double from = centre - footprint / 2;
    const double to = centre + footprint / 2;
    const int leftmost = static_cast<int>(std::floor(from));
    for (int t = 0; t < taps.count; ++t) {
      const int source = leftmost + t;
      const double covered = std::max(0.0, std::min(to, source + 1.0) - std::max(from, 1.0 * source));
      const std::size_t at = static_cast<std::size_t>(p) * taps.count + t;
      taps.index[at] = std::clamp(source, 0, sourcePixels - 1);
      taps.weight[at] = static_cast<float>(covered / footprint);
    }
  }
  return taps;
}

// The device box that drawing may change: the clip, when it is one rectangle, in device units.
std::optional<PixelBox> rectangularClip(cairo_t* context) {
  cairo_matrix_t userToDevice;
  cairo_get_matrix(context, &userToDevice);
  cairo_identity_matrix(context);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(context);
  cairo_set_matrix(context, &userToDevice);
  std::optional<PixelBox> box;
  if (list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1) {
    const cairo_rectangle_t& r = list->rectangles[0];
    if (isNearlyWhole(r.x) && isNearlyWhole(r.y) && isNearlyWhole(r.width) && isNearlyWhole(r.height)) {
      box = PixelBox{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                     static_cast<int>(std::lround(r.x + r.width)), static_cast<int>(std::lround(r.y + r.height))};
    }
  }
  cairo_rectangle_list_destroy(list);
  return box;
}

// The device pixels wholly within `userRect`, within `clip`.
PixelBox coveredPixels(const Rect& userRect, const cairo_matrix_t& userToDevice, const PixelBox& clip) {
  const double x0 = userToDevice.xx * userRect.minX() + userToDevice.x0;
  const double x1 = userToDevice.xx * userRect.maxX() + userToDevice.x0;
  const double y0 = userToDevice.yy * userRect.minY() + userToDevice.y0;
  const double y1 = userToDevice.yy * userRect.maxY() + userToDevice.y0;
  const auto inward = [](double from, double to, int low, int high) {
    const double lo = std::min(from, to);
    const double hi = std::max(from, to);
    return std::pair{std::max(low, static_cast<int>(std::max(-1e9, std::ceil(lo - kMatrixTolerance)))),
                     std::min(high, static_cast<int>(std::min(1e9, std::floor(hi + kMatrixTolerance))))};
  };
  const auto [left, right] = inward(x0, x1, clip.x0, clip.x1);
  const auto [top, bottom] = inward(y0, y1, clip.y0, clip.y1);
  return {left, top, std::max(left, right), std::max(top, bottom)};
}

// A pixel's four channels at once, in the order they lie in memory.
using Channels = float __attribute__((vector_size(16)));
using PixelBytes = std::uint8_t __attribute__((vector_size(4)));

Channels channelsAt(const std::uint8_t* pixel) {
  PixelBytes bytes;
  std::memcpy(&bytes, pixel, sizeof bytes);
  return __builtin_convertvector(bytes, Channels);
}

// Source row `row` (from its pixel `first` on) weighted by `weight` into `sums`, a pixel's channels
// per source pixel.
void addRow(const std::uint8_t* row, int first, float weight, std::vector<Channels>& sums) {
  const std::uint8_t* pixel = row + static_cast<std::size_t>(first) * 4;
  for (Channels& sum : sums) {
    sum += weight * channelsAt(pixel);
    pixel += 4;
  }
}

using Levels = int __attribute__((vector_size(16)));

// x * by / 255, rounded, as pixman's over operator takes it.
int scaledBy(int value, int by) {
  const int t = value * by + 0x80;
  return (t + (t >> 8)) >> 8;
}

// An averaged pixel laid over a device pixel as Cairo's over operator lays it: rounded, as pixman
// rounds its sums, within 0..alpha, which keeps the colours premultiplied.
void lay(const Channels& sum, std::uint8_t* d) {
  Levels levels = __builtin_convertvector(sum + 0.5f, Levels);
  const int alpha = std::clamp(levels[3], 0, 255);
  levels = levels < 0 ? 0 : levels;
  levels = levels > alpha ? alpha : levels;
  if (alpha == 255) {  // opaque, as every photo is: nothing shows through
    const PixelBytes bytes = __builtin_convertvector(levels, PixelBytes);
    std::memcpy(d, &bytes, sizeof bytes);
    return;
  }
  const int through = 255 - alpha;
  for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>(levels[c] + scaledBy(d[c], through));
}

bool drawsOntoImage(cairo_t* context, cairo_surface_t* target) {
  double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  return cairo_get_operator(context) == CAIRO_OPERATOR_OVER && target == cairo_get_group_target(context) &&
         cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
         cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 && scaleX == 1 && scaleY == 1 &&
         isNearlyWhole(offsetX) && isNearlyWhole(offsetY);
}

bool shrunkByAverage(const cairo_matrix_t& m) {
  const auto averaged = [](double scale) {
    const double footprint = 1 / std::abs(scale);
    return footprint >= kLeastFootprint && footprint <= kMostFootprint;
  };
  return isNearlyZero(m.xy) && isNearlyZero(m.yx) && averaged(m.xx) && averaged(m.yy);
}

}  // namespace

std::optional<PixelBox> shrinkByArea(cairo_t* context, const Bitmap& bitmap, const Rect& userRect,
                                     const cairo_matrix_t& userToDevice, const cairo_matrix_t& pixelToDevice) {
  // The channels are read as bytes, alpha last, which is how ARGB32 lies in memory here.
  if constexpr (std::endian::native != std::endian::little) return std::nullopt;
  cairo_surface_t* target = cairo_get_target(context);
  if (!shrunkByAverage(pixelToDevice) || !isNearlyZero(userToDevice.xy) || !isNearlyZero(userToDevice.yx) ||
      !drawsOntoImage(context, target)) {
    return std::nullopt;
  }
  const auto clip = rectangularClip(context);
  if (!clip) return std::nullopt;
  const PixelBox box = coveredPixels(userRect, userToDevice, *clip);
  const int columns = box.x1 - box.x0;
  const int rows = box.y1 - box.y0;
  if (columns <= 0 || rows <= 0) return std::nullopt;
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  const int left = box.x0 + static_cast<int>(std::lround(offsetX));
  const int top = box.y0 + static_cast<int>(std::lround(offsetY));
  if (left < 0 || top < 0 || left + columns > cairo_image_surface_get_width(target) ||
      top + rows > cairo_image_surface_get_height(target)) {
    return std::nullopt;
  }

  const AxisTaps columnTaps = areaTaps(box.x0, columns, pixelToDevice.xx, pixelToDevice.x0, bitmap.width);
  const AxisTaps rowTaps = areaTaps(box.y0, rows, pixelToDevice.yy, pixelToDevice.y0, bitmap.height);
  const auto [leftmost, rightmost] = std::minmax_element(columnTaps.index.begin(), columnTaps.index.end());
  const int firstColumn = *leftmost;

  cairo_surface_flush(target);
  unsigned char* pixels = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  // Each device row's footprint is summed down the source columns first and then along the row,
  // so that only one row of sums is ever held, small enough to stay in the cache.
  std::vector<Channels> columnSums(static_cast<std::size_t>(*rightmost - firstColumn + 1));
  for (int r = 0; r < rows; ++r) {
    std::fill(columnSums.begin(), columnSums.end(), Channels{});
    for (int t = 0; t < rowTaps.count; ++t) {
      const std::size_t at = static_cast<std::size_t>(r) * rowTaps.count + t;
      if (rowTaps.weight[at] != 0) addRow(bitmap.row(rowTaps.index[at]), firstColumn, rowTaps.weight[at], columnSums);
    }
    std::uint8_t* device = pixels + static_cast<std::size_t>(top + r) * stride + static_cast<std::size_t>(left) * 4;
    for (int p = 0; p < columns; ++p) {
      Channels sum{};
      for (int t = 0; t < columnTaps.count; ++t) {
        const std::size_t at = static_cast<std::size_t>(p) * columnTaps.count + t;
        sum += columnTaps.weight[at] * columnSums[static_cast<std::size_t>(columnTaps.index[at] - firstColumn)];
      }
      lay(sum, device + static_cast<std::size_t>(p) * 4);
    }
  }
  cairo_surface_mark_dirty_rectangle(target, box.x0, box.y0, columns, rows);  // offset added by Cairo
  return box;
}

}  // namespace dobrelant::graphics
