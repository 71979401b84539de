#include <algorithm>
#include <cstring>

#include "platform/foundation/RegularFile.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/JpegDecompression.h"
#include "platform/graphics/Orientation.h"

namespace dobrelant::graphics {
namespace {

// Rows a turned picture is decoded into before they move to their upright places, and the first
// rows of any picture, decoded before its bitmap is taken: a file whose data runs out at once (a
// few hundred bytes that declare 14000 x 14000 pixels) is refused for the memory of a band. The
// bitmap's pages are touched as its rows come, so after that its memory follows the rows decoded.
constexpr int kBandRows = 32;

// The objects libjpeg may longjmp past live in the caller; each step below keeps its own setjmp.
bool decodeInto(JpegDecompressor& d, const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                PixelLayout layout, Bitmap& bitmap, Bitmap& band, std::vector<std::uint8_t>& cmykRow,
                Orientation& orientation, int& eighths) {
  if (!readPictureHeader(d, source, scale, drawnSize, orientation, eighths) || !startJpegDecompress(d)) return false;
  const int width = static_cast<int>(d.info.output_width);
  const int height = static_cast<int>(d.info.output_height);
  const bool turn = layout == PixelLayout::upright && orientation != Orientation::up;
  band = Bitmap(width, std::min(height, kBandRows));
  if (d.cmyk) cmykRow.resize(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    const bool banded = turn || y < kBandRows;
    if (!readJpegRow(d, banded ? band.row(y % kBandRows) : bitmap.row(y), cmykRow.data())) return false;
    if (!banded || (y % kBandRows != kBandRows - 1 && y != height - 1)) continue;
    const int first = y - y % kBandRows;
    const int count = y % kBandRows + 1;
    if (first == 0) bitmap = turn && swapsAxes(orientation) ? Bitmap(height, width) : Bitmap(width, height);
    if (turn) {
      placeStoredRows(band, count, first, width, height, orientation, bitmap);
    } else {
      std::memcpy(bitmap.row(first), band.row(0), static_cast<std::size_t>(band.stride) * count);
    }
  }
  return finishJpegDecompress(d);
}

std::optional<Image> decodeJPEG(const JpegSource& source, double scale, const DrawnPixelSize& drawnSize,
                                PixelLayout layout) {
  if (!(scale > 0)) scale = 1;
  JpegDecompressor decompressor;
  Bitmap bitmap;
  Bitmap band;
  std::vector<std::uint8_t> cmykRow;
  Orientation orientation = Orientation::up;
  int eighths = 8;
  if (!decodeInto(decompressor, source, scale, drawnSize, layout, bitmap, band, cmykRow, orientation, eighths)) {
    return std::nullopt;
  }
  // A picture shrunk to k/8 holds k/8 as many pixels per point, so its size in points is that of
  // the whole picture.
  const Orientation tag = layout == PixelLayout::upright ? Orientation::up : orientation;
  return Image(std::make_shared<const Bitmap>(std::move(bitmap)), scale * eighths / 8, tag);
}

}  // namespace

bool looksLikeJPEG(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

JpegFile openJPEGFile(const std::filesystem::path& path) {
  JpegFile file(foundation::openRegularFileForReading(path.c_str()));
  if (!file) return nullptr;
  std::uint8_t signature[3] = {};
  const bool jpeg = std::fread(signature, 1, sizeof signature, file.get()) == sizeof signature &&
                    looksLikeJPEG(signature) && std::fseek(file.get(), 0, SEEK_SET) == 0;
  return jpeg ? std::move(file) : nullptr;
}

std::optional<Image> decodeJPEGData(std::span<const std::uint8_t> bytes, double scale,
                                    const DrawnPixelSize& drawnSize, PixelLayout layout) {
  if (!looksLikeJPEG(bytes)) return std::nullopt;
  return decodeJPEG({.bytes = bytes}, scale, drawnSize, layout);
}

std::optional<Image> decodeJPEGFile(std::FILE* file, double scale, const DrawnPixelSize& drawnSize,
                                    PixelLayout layout) {
  return decodeJPEG({.bytes = {}, .file = file}, scale, drawnSize, layout);
}

}  // namespace dobrelant::graphics
