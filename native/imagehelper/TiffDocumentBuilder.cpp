#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "native/imagehelper/CImageHelper.h"
#include "native/imagehelper/DocumentOutput.h"
#include "native/imagehelper/TiffBuilder.h"
#include "native/pdf/tiff_open.h"
#include "native/util/file_utils.h"
#include "native/util/regular_file.h"
#include "platform/foundation/DescriptorShortage.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/graphics/JpegCoefficientStore.h"
#include "platform/graphics/JpegDecompression.h"
#include "platform/graphics/PixelLimits.h"

namespace {

constexpr JDIMENSION kChromaBlockRows = 2;
constexpr const char* kFolderRefused = "Directory not having read, write & delete permissions for tiff file";

bool startsLikeJpeg(FILE* jpeg) {
  unsigned char signature[8];
  const size_t n = fread(signature, 1, sizeof signature, jpeg);
  rewind(jpeg);
  return n >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF;
}

// `components`: 1 for a grey page, 3 for a colour one.
void setPageTags(TIFF* tif, const jpeg_decompress_struct& info, int components, int quality, float x, float y) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, info.output_width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, info.output_height);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, components);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, components == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_JPEGQUALITY, quality);
  if (components == 1) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
  } else {
    // The page is handed over as RGB and stored as YCbCr JPEG, the compact form readers expect.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // The colour is kept at half resolution in blocks of two rows; libtiff cannot read back a page
    // shorter than one block, so a single row keeps its colour at full resolution.
    if (info.output_height < kChromaBlockRows) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
  }
}

// The page's rows as the TIFF page takes them: grey or RGB as libjpeg gives them, and RGB for a
// page stored in inks (CMYK or YCCK), which libjpeg gives no RGB for: its inks go through the
// layer's own conversion, the one every other road that decodes the page uses.
class PageRows {
 public:
  explicit PageRows(dobrelant::graphics::JpegDecompressor& d) : d_(d) {
    d_.cmyk = d_.info.jpeg_color_space == JCS_CMYK || d_.info.jpeg_color_space == JCS_YCCK;
    if (d_.cmyk) d_.info.out_color_space = JCS_CMYK;
  }

  // Known once the decode has started.
  int components() const { return d_.cmyk ? 3 : d_.info.output_components; }

  // The next row, or nothing once the data proves damaged.
  JSAMPLE* next() {
    const size_t width = d_.info.output_width;
    if (!d_.cmyk) {
      row_.resize(width * static_cast<size_t>(d_.info.output_components));
      return dobrelant::graphics::readJpegScanline(d_, row_.data()) ? row_.data() : nullptr;
    }
    inks_.resize(width * 4);
    bgra_.resize(width * 4);
    row_.resize(width * 3);
    if (!dobrelant::graphics::readJpegRow(d_, bgra_.data(), inks_.data())) return nullptr;
    for (size_t x = 0; x < width; ++x) {
      row_[3 * x] = bgra_[4 * x + 2];
      row_[3 * x + 1] = bgra_[4 * x + 1];
      row_[3 * x + 2] = bgra_[4 * x];
    }
    return row_.data();
  }

 private:
  dobrelant::graphics::JpegDecompressor& d_;
  std::vector<JSAMPLE> row_;
  std::vector<std::uint8_t> inks_;
  std::vector<std::uint8_t> bgra_;
};

std::string pageOpenFailure(int error) {
  const std::string failure = "unable to open input file";
  if (!dobrelant::foundation::isDescriptorShortage(error)) return failure;
  return failure + ": " + std::string(dobrelant::foundation::kOutOfFileDescriptors);
}

struct TiffCloser {
  void operator()(TIFF* tif) const { close_tiff(tif); }
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

extern "C" {

TIFF* open_tiff(const char* output_path, char* message) {
  if (output_path == nullptr) {
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "%s", "Unable to create tif file descriptor");
    return nullptr;
  }
  if (TIFF* tif = dobrelant::native::openTiffQuietly(output_path, "w")) return tif;
  const int fd = ::open(output_path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "%s", "Unable to create tif file descriptor");
    return nullptr;
  }
  TIFF* tif = dobrelant::native::openTiffDescriptorQuietly(fd, output_path, "w");
  if (tif == nullptr) {
    ::close(fd);
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "%s", "Unable to write tif file");
  }
  return tif;
}

void close_tiff(TIFF* tif) {
  if (tif != nullptr) TIFFClose(tif);
}

int appent_jpeg_image(TIFF* tif, FILE* jpeg, int quality, char* message, float x_resolution, float y_resolution) {
  if (!startsLikeJpeg(jpeg)) {
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "%s", "Not jpeg file");
    return -1;
  }
  namespace graphics = dobrelant::graphics;
  graphics::JpegDecompressor d;
  const graphics::JpegSource source{.bytes = {}, .file = jpeg};
  const auto undecodable = [&] {
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "Unable to decode jpeg file: %s", d.errors.firstFailure);
    return -1;
  };
  if (!graphics::readUncheckedJpegHeader(d, source)) return undecodable();
  // Refused before anything is decoded: a few hundred bytes of header can claim gigapixels.
  if (!graphics::isAllowedPixelSize(d.info.image_width, d.info.image_height)) {
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "Page too large: %u x %u pixels", d.info.image_width,
             d.info.image_height);
    return -1;
  }
  if (!graphics::mayHoldJpegCoefficients(d.info, source)) {
    snprintf(message, TIFF_BUILDER_MESSAGE_SIZE, "Page declares more pixels than its scan data proves: %u x %u pixels",
             d.info.image_width, d.info.image_height);
    return -1;
  }
  PageRows rows(d);
  if (!graphics::startJpegDecompress(d)) return undecodable();
  setPageTags(tif, d.info, rows.components(), quality, x_resolution, y_resolution);
  while (d.info.output_scanline < d.info.output_height) {
    const JDIMENSION index = d.info.output_scanline;
    JSAMPLE* row = rows.next();
    if (row == nullptr) return undecodable();
    if (TIFFWriteScanline(tif, row, index, 0) < 0) return 0;
  }
  if (!graphics::finishJpegDecompress(d)) return undecodable();
  return TIFFWriteDirectory(tif);
}

uint8_t* convertArgbToBilevel(const uint8_t* pixels, int bytes_per_pixel, int width, int height) {
  if (pixels == nullptr || bytes_per_pixel < 1 || width < 0 || height < 0) return nullptr;
  const size_t stride = static_cast<size_t>(width / 8);
  auto* out = static_cast<uint8_t*>(calloc(stride * static_cast<size_t>(height) + 1, 1));
  if (out == nullptr) return nullptr;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * width * bytes_per_pixel;
    uint8_t* dst = out + static_cast<size_t>(y) * stride;
    for (int x = 0; x < static_cast<int>(stride * 8); ++x) {
      const uint8_t* p = in + static_cast<size_t>(x) * bytes_per_pixel;
      const int grey = bytes_per_pixel == 1 ? p[0] : static_cast<int>(0.2125 * p[0] + 0.7154 * p[1] + 0.0721 * p[2]);
      if (grey >= 127) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

}  // extern "C"

namespace dobrelant::native {

void CImageHelper::createTiffFileFromJpegArray(const char* workingFolder, const char* const* pages, std::int32_t count,
                                               const char* outputPath, std::int32_t xResolution,
                                               std::int32_t yResolution, std::int32_t quality) {
  if (!directory_can_rwd(workingFolder)) throw std::invalid_argument(kFolderRefused);
  if (xResolution <= 0 || yResolution <= 0) throw std::invalid_argument("invalid value");
  // A TIFF file without a page is no document; the caller would take it for one.
  if (count <= 0) throw std::invalid_argument("No page to write to tif file");
  const auto file = openDocumentOutput(outputPath, pages, count, "Unable to create tif file descriptor");
  // The TIFF handle closes its own copy of the descriptor; the replacement keeps its own for commit.
  const int descriptor = fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
  TiffDiagnostics diagnostics;
  std::unique_ptr<TIFF, TiffCloser> tif(
      descriptor >= 0 ? openTiffDescriptorQuietly(descriptor, outputPath, "w", &diagnostics) : nullptr);
  if (!tif) {
    if (descriptor >= 0) ::close(descriptor);
    throw std::invalid_argument("Unable to write tif file");
  }
  const float x = static_cast<float>(xResolution);
  const float y = static_cast<float>(yResolution);
  char message[TIFF_BUILDER_MESSAGE_SIZE] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    const char* page = pages != nullptr ? pages[i] : nullptr;
    if (page == nullptr) throw std::invalid_argument("memory not available");
    std::unique_ptr<FILE, FileCloser> jpeg(openRegularFileForReading(page));
    if (!jpeg) throw std::invalid_argument(pageOpenFailure(errno));
    if (appent_jpeg_image(tif.get(), jpeg.get(), quality, message, x, y) != 1) {
      // libtiff's own account (a full disk, say) when the page failed in the writing.
      throw std::invalid_argument(message[0] != '\0' ? message : "Unable to write tif file: " + diagnostics.firstError);
    }
  }
  tif.reset();
  if (!diagnostics.firstError.empty()) throw std::invalid_argument("Unable to write tif file: " + diagnostics.firstError);
  if (const auto failure = file->commit()) throw std::invalid_argument("Unable to write tif file: " + *failure);
}

}  // namespace dobrelant::native
