#pragma once
// The sides and pixels a document page may have: the PDF writer refuses a page outside them, the
// settings answer no required size beyond them, and the page compression makes only pages within
// them, so that every page it makes goes into a PDF as into a TIFF.
#include <algorithm>
#include <cstdint>

#include "platform/graphics/PixelLimits.h"

namespace dobrelant::native {

// PDF 1.4, and so PDF/A-1 which the writer declares, allows 3 to 14400 points a side; readers
// refuse, clip or do not show other pages. In hundredths of a point, the writer's unit.
inline constexpr std::int64_t kSmallestPdfPageSide = 300;
inline constexpr std::int64_t kLargestPdfPageSide = 1'440'000;

// The most pixels a page side can have: pages are drawn with Cairo, whose canvases hold at most
// this many pixels a side (a page drawn across a turned photo is drawn in bands as wide as the
// page is tall, so the limit holds for both sides).
inline constexpr std::int64_t kLargestDrawnPageSide = 32767;

// The most pixels a page can have in all: what a picture may have, so that every page made is one
// the library loads, and builds into a document, again (and a page is never a bitmap larger than
// the 800 MB of any other picture).
inline constexpr std::int64_t kLargestPagePixels = graphics::kMaxPixels;

inline constexpr std::int64_t kHundredthsOfPointPerInch = 7200;

// The fewest pixels a page side recorded at `dotsPerInch` needs for the PDF writer to take it
// (its side in hundredths of a point is pixels x 7200 / dots, rounded down): 9 at 200 dpi.
constexpr std::int64_t fewestPagePixels(std::int64_t dotsPerInch) {
  return (kSmallestPdfPageSide * dotsPerInch + kHundredthsOfPointPerInch - 1) / kHundredthsOfPointPerInch;
}

// The most pixels a page side recorded at `dotsPerInch` can have: what a page is drawn with, and
// at most 14400 points (20000 pixels at 100 dpi).
constexpr std::int64_t mostPagePixels(std::int64_t dotsPerInch) {
  return std::min(kLargestDrawnPageSide, kLargestPdfPageSide * dotsPerInch / kHundredthsOfPointPerInch);
}

}  // namespace dobrelant::native
