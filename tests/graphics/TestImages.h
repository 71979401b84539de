#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/graphics/Image.h"

namespace dobrelant::graphics::test {

using Bgra = std::array<std::uint8_t, 4>;

// Four solid quadrants whose colours tell every corner apart, so any turn or mirror shows.
inline constexpr Bgra kRed{0, 0, 255, 255};
inline constexpr Bgra kGreen{0, 255, 0, 255};
inline constexpr Bgra kBlue{255, 0, 0, 255};
inline constexpr Bgra kYellow{0, 255, 255, 255};
enum Corner { topLeft, topRight, bottomRight, bottomLeft };
// The quadrant colours by corner: top-left red, top-right green, bottom-right blue, bottom-left yellow.
inline constexpr std::array<Bgra, 4> kQuadrantColours{kRed, kGreen, kBlue, kYellow};

Bitmap quadrantBitmap(int width, int height);
Image quadrantImage(int width, int height, double scale = 1, Orientation orientation = Orientation::up);
Bitmap solidBitmap(int width, int height, Bgra colour);

Bgra pixelAt(const Bitmap& bitmap, int x, int y);
// The pixel a quarter of the way in from the given corner: the middle of that quadrant.
Bgra quadrantSample(const Bitmap& bitmap, Corner corner);
// The corner whose quadrant colour is nearest to the pixel (each channel within `tolerance`), or -1.
int cornerOfColour(Bgra colour, int tolerance = 40);

bool near(Bgra a, Bgra b, int tolerance);

// How far two bitmaps of the same size are apart, over every channel of every pixel.
struct PixelDifference {
  int largest = 0;
  double mean = 0;
};
PixelDifference differenceOf(const Bitmap& a, const Bitmap& b);

// A JPEG with an EXIF APP1 segment holding only the orientation tag, inserted after the SOI marker.
std::vector<std::uint8_t> withExifOrientation(std::span<const std::uint8_t> jpeg, int exifValue, bool bigEndian);

// A greyscale (one-component) JPEG written directly with libjpeg.
std::vector<std::uint8_t> greyJPEG(int width, int height, std::uint8_t level);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dobrelant::graphics::test
