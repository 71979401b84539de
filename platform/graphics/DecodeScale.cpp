#include "platform/graphics/DecodeScale.h"

#include <cmath>
#include <cstdint>

namespace dobrelant::graphics {
namespace {

constexpr int kFull = 8;

// Cairo draws a shrink to at least 3/4 of the size with its bilinear filter, which pixman has SIMD
// code for; a steeper shrink takes its box convolution, which costs several times what decoding
// the pixels did (a portrait 12 MP photo fitted to an A4 page spent half its time there).
constexpr double kBilinearShrinkLimit = 0.75;

bool covers(int side, int eighths, double neededSide) {
  const std::int64_t scaled = std::int64_t{side} * eighths;
  return scaled % kFull == 0 && static_cast<double>(scaled / kFull) >= std::ceil(neededSide - 1e-6);
}

bool drawnBilinear(int side, int eighths, double neededSide) {
  return neededSide >= kBilinearShrinkLimit * (static_cast<double>(side) * eighths / kFull);
}

}  // namespace

int coveringEighths(int width, int height, Size needed) {
  if (!std::isfinite(needed.width) || !std::isfinite(needed.height)) return kFull;
  const auto coversBoth = [&](int eighths) {
    return covers(width, eighths, needed.width) && covers(height, eighths, needed.height);
  };
  // libjpeg-turbo has SIMD code for these reduced sizes only; 3/8, 5/8, 6/8 and 7/8 decode in plain
  // C, a good deal slower per pixel.
  int fast = kFull;
  for (const int eighths : {1, 2, 4}) {
    if (coversBoth(eighths)) {
      fast = eighths;
      break;
    }
  }
  if (drawnBilinear(width, fast, needed.width) && drawnBilinear(height, fast, needed.height)) return fast;
  // Decoding fewer pixels in plain C then costs far less than shrinking the fast size's many.
  for (int eighths = 1; eighths < fast; ++eighths) {
    if (coversBoth(eighths)) return eighths;
  }
  return fast;
}

}  // namespace dobrelant::graphics
