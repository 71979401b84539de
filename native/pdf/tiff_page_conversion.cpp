#include "native/pdf/tiff_page_conversion.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <initializer_list>

#include "native/pdf/i2pdf.h"
#include "native/pdf/tiff_open.h"
#include "native/util/regular_file.h"

namespace {

// Closes a libtiff handle when the scope ends.
class TiffHandle {
 public:
  // Takes the descriptor over, also when libtiff cannot open it.
  explicit TiffHandle(int fd, const char* mode = "r")
      : tif_(fd < 0 ? nullptr : dobrelant::native::openTiffDescriptorQuietly(fd, "tiff", mode)) {
    if (fd >= 0 && tif_ == nullptr) ::close(fd);
  }
  ~TiffHandle() {
    if (tif_ != nullptr) TIFFClose(tif_);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  TIFF* get() const { return tif_; }
  // Closes now; TIFFClose writes a pending directory, so it must come before the caller's result.
  void close() {
    if (tif_ != nullptr) TIFFClose(tif_);
    tif_ = nullptr;
  }

 private:
  TIFF* tif_;
};

class TiffBuffer {
 public:
  explicit TiffBuffer(tmsize_t size) : data_(static_cast<uint8_t*>(_TIFFmalloc(size))) {}
  ~TiffBuffer() { _TIFFfree(data_); }
  TiffBuffer(const TiffBuffer&) = delete;
  TiffBuffer& operator=(const TiffBuffer&) = delete;
  uint8_t* get() const { return data_; }
  uint8_t* release() {
    uint8_t* data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  uint8_t* data_;
};

template <typename T>
void copyField(TIFF* in, TIFF* out, ttag_t tag) {
  T value{};
  if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
}

void copyTags(TIFF* in, TIFF* out) {
  copyField<uint32_t>(in, out, TIFFTAG_SUBFILETYPE);
  copyField<uint32_t>(in, out, TIFFTAG_TILEWIDTH);
  copyField<uint32_t>(in, out, TIFFTAG_TILELENGTH);
  copyField<uint32_t>(in, out, TIFFTAG_IMAGEWIDTH);
  copyField<uint32_t>(in, out, TIFFTAG_IMAGELENGTH);
  copyField<uint16_t>(in, out, TIFFTAG_BITSPERSAMPLE);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  copyField<uint16_t>(in, out, TIFFTAG_PREDICTOR);
  copyField<uint16_t>(in, out, TIFFTAG_PHOTOMETRIC);
  copyField<uint16_t>(in, out, TIFFTAG_THRESHHOLDING);
  copyField<uint16_t>(in, out, TIFFTAG_FILLORDER);
  copyField<uint16_t>(in, out, TIFFTAG_ORIENTATION);
  copyField<uint16_t>(in, out, TIFFTAG_SAMPLESPERPIXEL);
  copyField<uint16_t>(in, out, TIFFTAG_MINSAMPLEVALUE);
  copyField<uint16_t>(in, out, TIFFTAG_MAXSAMPLEVALUE);
  copyField<float>(in, out, TIFFTAG_XRESOLUTION);
  copyField<float>(in, out, TIFFTAG_YRESOLUTION);
  copyField<uint32_t>(in, out, TIFFTAG_GROUP4OPTIONS);
  copyField<uint16_t>(in, out, TIFFTAG_RESOLUTIONUNIT);
  copyField<uint16_t>(in, out, TIFFTAG_PLANARCONFIG);
  copyField<uint32_t>(in, out, TIFFTAG_ROWSPERSTRIP);
  copyField<float>(in, out, TIFFTAG_XPOSITION);
  copyField<float>(in, out, TIFFTAG_YPOSITION);
  copyField<uint32_t>(in, out, TIFFTAG_IMAGEDEPTH);
  copyField<uint32_t>(in, out, TIFFTAG_TILEDEPTH);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra)) {
    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extra);
  }
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue)) TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
  uint16_t pageNumber = 0, pageCount = 0;
  if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &pageNumber, &pageCount)) {
    TIFFSetField(out, TIFFTAG_PAGENUMBER, pageNumber, pageCount);
  }
  for (ttag_t tag : {TIFFTAG_ARTIST, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL, TIFFTAG_SOFTWARE,
                     TIFFTAG_DATETIME, TIFFTAG_HOSTCOMPUTER, TIFFTAG_PAGENAME, TIFFTAG_DOCUMENTNAME}) {
    copyField<char*>(in, out, tag);
  }
}

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool isFrameCode(uint8_t code) {
  return code == 0xC0 || code == 0xC1 || code == 0xC3 || code == 0xC9 || code == 0xCA;
}

// The stream under construction; every append is checked against the buffer it was sized for.
struct Stream {
  uint8_t* data;
  size_t capacity;
  size_t length = 0;
  bool append(const uint8_t* bytes, size_t count) {
    if (count > capacity - length) return false;
    memcpy(data + length, bytes, count);
    length += count;
    return true;
  }
  bool append16(uint8_t a, uint8_t b) {
    const uint8_t bytes[2] = {a, b};
    return append(bytes, 2);
  }
};

unsigned ceilDiv(unsigned a, unsigned b) { return (a + b - 1) / b; }

// Copies the first strip's frame segment with the page's full height and follows it with the
// restart interval that makes each later strip one interval of the same scan.
bool appendFrame(Stream& out, const uint8_t* segment, size_t size, uint32_t imageLength) {
  if (size < 10) return false;
  const unsigned components = segment[9];
  if (size < 10 + 3 * static_cast<size_t>(components)) return false;
  const unsigned height = be16(segment + 5);
  const unsigned width = be16(segment + 7);
  unsigned hmax = 1, vmax = 1;
  for (unsigned c = 0; c < components; ++c) {
    const uint8_t sampling = segment[11 + 3 * c];
    if ((sampling >> 4) > hmax) hmax = sampling >> 4;
    if ((sampling & 0x0F) > vmax) vmax = sampling & 0x0F;
  }
  const size_t at = out.length;
  if (!out.append(segment, size)) return false;
  out.data[at + 5] = static_cast<uint8_t>(imageLength >> 8);
  out.data[at + 6] = static_cast<uint8_t>(imageLength);
  const unsigned interval = ceilDiv(width, 8 * hmax) * ceilDiv(height, 8 * vmax);
  const uint8_t restart[6] = {0xFF, 0xDD, 0x00, 0x04, static_cast<uint8_t>(interval >> 8),
                              static_cast<uint8_t>(interval)};
  return out.append(restart, sizeof restart);
}

// Walks one strip's segments and appends what the combined stream needs from it.
bool appendStrip(Stream& out, const uint8_t* strip, size_t size, uint32_t index, uint32_t imageLength) {
  size_t p = 0;
  for (;;) {
    if (p + 2 > size || strip[p] != 0xFF) return false;
    const uint8_t code = strip[p + 1];
    if (code == 0xFF) {
      ++p;
      continue;
    }
    if (code == 0xD8) {
      p += 2;
      continue;
    }
    if (p + 4 > size) return false;
    const size_t segment = 2 + static_cast<size_t>(be16(strip + p + 2));
    if (segment < 4 || p + segment > size) return false;
    const uint8_t* at = strip + p;
    if (code == 0xDA) {
      const bool header = index == 0 ? out.append(at, segment)
                                     : out.append16(0xFF, static_cast<uint8_t>(0xD0 + (index - 1) % 8));
      const size_t dataStart = p + segment;
      if (!header || size < 2 || dataStart > size - 2) return false;
      return out.append(strip + dataStart, size - 2 - dataStart);
    }
    if (index == 0 && isFrameCode(code)) {
      if (!appendFrame(out, at, segment, imageLength)) return false;
    } else if (code == 0xC4 || code == 0xDB) {
      if (!out.append(at, segment)) return false;
    }
    p += segment;
  }
}

long long fileSize(TIFF* tif) {
  struct stat info;
  return fstat(TIFFFileno(tif), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

extern "C" {

int merge_bitonal_strips(const char* tiff_path, int page, const char* output_path) {
  const int input = dobrelant::native::openRegularFile(tiff_path);
  return merge_bitonal_strips_from(input, page, ::open(output_path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int merge_bitonal_strips_from(int tiff_fd, int page, int output_fd) {
  TiffHandle in(tiff_fd);
  if (in.get() == nullptr || output_fd < 0) {
    if (output_fd >= 0) ::close(output_fd);
    return I2PDF_ERR_OPEN;
  }
  // The output is open already: libtiff fails it only when its header cannot be written there (a
  // full disk, say).
  TiffHandle out(output_fd, "w");
  if (out.get() == nullptr) return I2PDF_ERR_WRITE;
  if (page < 1 || !TIFFSetDirectory(in.get(), static_cast<tdir_t>(page - 1))) return I2PDF_ERR_READ;
  copyTags(in.get(), out.get());
  uint32_t length = 0;
  TIFFGetField(in.get(), TIFFTAG_IMAGELENGTH, &length);
  TIFFSetField(out.get(), TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, length);

  const tmsize_t scanline = TIFFScanlineSize(in.get());
  const tmsize_t stripSize = TIFFStripSize(in.get());
  if (scanline <= 0 || stripSize <= 0) return I2PDF_ERR_READ;
  TiffBuffer buffer(stripSize);
  if (buffer.get() == nullptr) return I2PDF_ERR_READ;
  uint32_t row = 0;
  const uint32_t strips = TIFFNumberOfStrips(in.get());
  for (uint32_t s = 0; s < strips; ++s) {
    const tmsize_t got = TIFFReadEncodedStrip(in.get(), s, buffer.get(), stripSize);
    // A strip that cannot be decoded would leave a hole in the page.
    if (got < 0) return I2PDF_ERR_READ;
    for (tmsize_t line = 0; line + scanline <= got && row < length; line += scanline) {
      if (TIFFWriteScanline(out.get(), buffer.get() + line, row++, 0) < 0) return I2PDF_ERR_WRITE;
    }
  }
  if (!TIFFWriteDirectory(out.get())) return I2PDF_ERR_WRITE;
  return 0;
}

int read_jpeg7(const char* tiff_path, int page, uint8_t** buffer, size_t* length) {
  return read_jpeg7_from(dobrelant::native::openRegularFile(tiff_path), page, buffer, length);
}

int read_jpeg7_from(int tiff_fd, int page, uint8_t** buffer, size_t* length) {
  *buffer = nullptr;
  *length = 0;
  TiffHandle tif(tiff_fd);
  if (tif.get() == nullptr) return I2PDF_ERR_OPEN;
  if (page < 1 || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page - 1))) return I2PDF_ERR_EXTRACT;
  uint32_t tablesCount = 0;
  const uint8_t* tables = nullptr;
  if (!TIFFGetField(tif.get(), TIFFTAG_JPEGTABLES, &tablesCount, &tables)) tablesCount = 0;
  uint64_t* byteCounts = nullptr;
  if (!TIFFGetField(tif.get(), TIFFTAG_STRIPBYTECOUNTS, &byteCounts) || byteCounts == nullptr) return I2PDF_ERR_EXTRACT;
  uint32_t imageLength = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &imageLength);

  // Byte counts that claim more than the file holds are lies; refuse before allocating for them.
  const unsigned long long limit = static_cast<unsigned long long>(fileSize(tif.get()));
  const uint32_t strips = TIFFNumberOfStrips(tif.get());
  unsigned long long total = 0;
  uint64_t largest = 0;
  for (uint32_t s = 0; s < strips; ++s) {
    if (byteCounts[s] > limit) return I2PDF_ERR_EXTRACT;
    total += byteCounts[s];
    if (byteCounts[s] > largest) largest = byteCounts[s];
  }
  if (strips == 0 || total > limit) return I2PDF_ERR_EXTRACT;
  const bool haveTables = tables != nullptr && tablesCount >= 5;
  // Without tables the stream needs its own start marker besides the restart segment.
  const size_t capacity = total + (haveTables ? tablesCount : 4) + 2;
  TiffBuffer streamBuffer(static_cast<tmsize_t>(capacity));
  if (streamBuffer.get() == nullptr) return I2PDF_ERR_NOMEM;
  TiffBuffer strip(static_cast<tmsize_t>(largest > 0 ? largest : 1));
  if (strip.get() == nullptr) return I2PDF_ERR_NOMEM;

  Stream out{streamBuffer.get(), capacity};
  if (haveTables) {
    out.append(tables, tablesCount);
    out.length -= 2;  // continue over the tables' end marker
  } else {
    // Without tables nothing else would start the stream.
    out.append16(0xFF, 0xD8);
  }
  for (uint32_t s = 0; s < strips; ++s) {
    const tmsize_t got = TIFFReadRawStrip(tif.get(), s, strip.get(), static_cast<tmsize_t>(byteCounts[s]));
    if (got < 2 || !appendStrip(out, strip.get(), static_cast<size_t>(got), s, imageLength)) return I2PDF_ERR_EXTRACT;
  }
  if (!out.append16(0xFF, 0xD9)) return I2PDF_ERR_EXTRACT;
  *length = out.length;
  *buffer = streamBuffer.release();
  return 0;
}

void free_jpeg7(uint8_t* buffer) {
  if (buffer != nullptr) _TIFFfree(buffer);
}

}  // extern "C"
