#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/DecodeScale.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelLayout.h"

namespace dobrelant::graphics {

bool looksLikeJPEG(std::span<const std::uint8_t> bytes);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using JpegFile = std::unique_ptr<std::FILE, FileCloser>;

// The file at `path` opened at its start when it is a regular file that begins like a JPEG; null
// otherwise. Its size is not asked: it is decoded as it is read, so its memory is its picture's.
// It is opened as every named file is (foundation::openRegularFile), so a FIFO or a device given
// as a photo is refused at once.
JpegFile openJPEGFile(const std::filesystem::path& path);

// Whole, undamaged JPEG data to BGRA pixels with the EXIF orientation as the tag; nullopt otherwise.
// With `drawnSize`, decodes at the smallest exact k/8 of the stored size that covers it; with the
// upright layout, the pixels come already turned (tag up).
std::optional<Image> decodeJPEGData(std::span<const std::uint8_t> bytes, double scale,
                                    const DrawnPixelSize& drawnSize = {}, PixelLayout layout = PixelLayout::asStored);
// The same, reading the data from an open file, from its start, as the decoder goes, with the
// pixels laid out as asked.
std::optional<Image> decodeJPEGFile(std::FILE* file, double scale, const DrawnPixelSize& drawnSize,
                                    PixelLayout layout = PixelLayout::asStored);

// Baseline JPEG of the upright pixels: JFIF segment first with `dotsPerInch` on both axes,
// libjpeg quality 1..100, 4:2:0 chroma. Alpha is dropped (pixels are premultiplied, so
// transparent parts come out black).
std::vector<std::uint8_t> encodeJPEGBitmap(const Bitmap& upright, int quality, int dotsPerInch);

// The same JPEG from rows handed over a few at a time, top to bottom, for a picture drawn in bands
// that never exists whole. Once anything fails, every later call fails too.
class JpegRowEncoder {
 public:
  JpegRowEncoder(int width, int height, int quality, int dotsPerInch);
  ~JpegRowEncoder();
  JpegRowEncoder(const JpegRowEncoder&) = delete;
  JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;

  // Encodes the first `count` rows of `rows` (as many pixels wide as the picture).
  bool write(const Bitmap& rows, int count);
  // The file, once every row was written; empty otherwise.
  std::vector<std::uint8_t> finish();

  struct Compressor;

 private:
  std::unique_ptr<Compressor> compressor_;
  int width_;
  int height_;
  int written_ = 0;
  bool ok_ = false;
};

}  // namespace dobrelant::graphics
