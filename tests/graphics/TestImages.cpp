#include "tests/graphics/TestImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

namespace dobrelant::graphics::test {

Bitmap quadrantBitmap(int width, int height) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      const Corner corner = bottom ? (right ? bottomRight : bottomLeft) : (right ? topRight : topLeft);
      std::memcpy(bitmap.row(y) + x * 4, kQuadrantColours[corner].data(), 4);
    }
  }
  return bitmap;
}

Image quadrantImage(int width, int height, double scale, Orientation orientation) {
  return Image(std::make_shared<const Bitmap>(quadrantBitmap(width, height)), scale, orientation);
}

Bitmap solidBitmap(int width, int height, Bgra colour) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memcpy(bitmap.row(y) + x * 4, colour.data(), 4);
  return bitmap;
}

Bgra pixelAt(const Bitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

PixelDifference differenceOf(const Bitmap& a, const Bitmap& b) {
  PixelDifference difference;
  double total = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width * 4; ++x) {
      const int channel = std::abs(a.row(y)[x] - b.row(y)[x]);
      difference.largest = std::max(difference.largest, channel);
      total += channel;
    }
  }
  difference.mean = total / (a.width * 4.0 * a.height);
  return difference;
}

Bgra quadrantSample(const Bitmap& bitmap, Corner corner) {
  const int left = bitmap.width / 4;
  const int right = bitmap.width - 1 - bitmap.width / 4;
  const int top = bitmap.height / 4;
  const int bottom = bitmap.height - 1 - bitmap.height / 4;
  switch (corner) {
    case topLeft: return pixelAt(bitmap, left, top);
    case topRight: return pixelAt(bitmap, right, top);
    case bottomRight: return pixelAt(bitmap, right, bottom);
    case bottomLeft: return pixelAt(bitmap, left, bottom);
  }
  return {};
}

bool near(Bgra a, Bgra b, int tolerance) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

int cornerOfColour(Bgra colour, int tolerance) {
  for (int corner = 0; corner < 4; ++corner)
    if (near(colour, kQuadrantColours[corner], tolerance)) return corner;
  return -1;
}

std::vector<std::uint8_t> withExifOrientation(std::span<const std::uint8_t> jpeg, int exifValue, bool bigEndian) {
  auto put16 = [bigEndian](std::vector<std::uint8_t>& out, unsigned v) {
    if (bigEndian) out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    else out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  auto put32 = [&put16, bigEndian](std::vector<std::uint8_t>& out, unsigned v) {
    if (bigEndian) { put16(out, v >> 16); put16(out, v & 0xFFFF); }
    else { put16(out, v & 0xFFFF); put16(out, v >> 16); }
  };
  std::vector<std::uint8_t> tiff = {'E', 'x', 'i', 'f', 0, 0};
  if (bigEndian) tiff.insert(tiff.end(), {'M', 'M'});
  else tiff.insert(tiff.end(), {'I', 'I'});
  put16(tiff, 42);
  put32(tiff, 8);        // first IFD right after the header
  put16(tiff, 1);        // one entry
  put16(tiff, 0x0112);   // Orientation
  put16(tiff, 3);        // SHORT
  put32(tiff, 1);        // one value, stored left-justified in the value field
  put16(tiff, static_cast<unsigned>(exifValue));
  put16(tiff, 0);
  put32(tiff, 0);        // no next IFD

  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  const unsigned length = static_cast<unsigned>(tiff.size() + 2);
  out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<std::uint8_t> greyJPEG(int width, int height, std::uint8_t level) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width), level);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&info, &rowPointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace dobrelant::graphics::test
