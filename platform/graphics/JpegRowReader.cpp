#include "platform/graphics/JpegRowReader.h"

#include "platform/graphics/JpegCodec.h"

namespace dobrelant::graphics {

std::unique_ptr<JpegRowReader> JpegRowReader::open(const std::filesystem::path& path, double scale,
                                                   const DrawnPixelSize& drawnSize) {
  if (!(scale > 0)) scale = 1;
  std::unique_ptr<JpegRowReader> reader(new JpegRowReader());
  JpegFile file = openJPEGFile(path);
  if (!file) return nullptr;
  reader->file_ = file.release();
  int eighths = 8;
  if (!readPictureHeader(reader->d_, {.bytes = {}, .file = reader->file_}, scale, drawnSize, reader->orientation_,
                         eighths) ||
      !startJpegDecompress(reader->d_)) {
    return nullptr;
  }
  if (reader->d_.cmyk) reader->cmykRow_.resize(static_cast<std::size_t>(reader->width()) * 4);
  // A picture shrunk to k/8 holds k/8 as many pixels per point, so its size in points is that of
  // the whole picture.
  reader->scale_ = scale * eighths / 8;
  return reader;
}

JpegRowReader::~JpegRowReader() {
  // The decompressor reads from the file until it is destroyed, so the file closes after it.
  if (d_.created) jpeg_destroy_decompress(&d_.info);
  d_.created = false;
  if (file_) std::fclose(file_);
}

bool JpegRowReader::read(Bitmap& rows, int first, int count) {
  if (rows.width != width() || first < 0 || count < 0 || first + count > rows.height ||
      static_cast<int>(d_.info.output_scanline) + count > height()) {
    ok_ = false;
  }
  for (int y = first; ok_ && y < first + count; ++y) ok_ = readJpegRow(d_, rows.row(y), cmykRow_.data());
  return ok_;
}

bool JpegRowReader::finish() {
  if (!ok_) return false;
  Bitmap row(width(), 1);
  while (ok_ && static_cast<int>(d_.info.output_scanline) < height()) ok_ = read(row, 0, 1);
  ok_ = ok_ && finishJpegDecompress(d_);
  const bool sound = ok_;
  ok_ = false;  // spent
  return sound;
}

}  // namespace dobrelant::graphics
