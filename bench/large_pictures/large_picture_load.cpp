// Makes the largest sound picture of each kind that the layer takes, each under the 200-megapixel
// limit, and loads each in a child of its own, reporting the wall time and the child's peak memory
// for every road a picture is read by (whole, and for a JPEG also a row at a time):
//   - a 199-megapixel progressive photo, every colour at full resolution (libjpeg holds 1.2 GB of
//     coefficients for it), quality 90;
//   - a 182-megapixel CMYK picture of noise at quality 100, a file past a gibibyte;
//   - a 199-megapixel 16-bit RGBA PNG of noise (its alpha too), a file of 1.6 GB;
//   - a 199-megapixel blank page in one arithmetic-coded scan, a few hundred bytes.
//   cmake -S . -B build/bench -DDOBRELANT_BUILD_BENCH=ON && cmake --build build/bench --target large_picture_load
//   build/bench/bench/large_pictures/large_picture_load <folder with 5 GB free>
// The files stay in the folder, so a second run only loads them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/large_pictures/ChildMeasure.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/JpegRowReader.h"

namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A photo's grain over broad shades, or, at 8 bits of grain, noise that codes to the most bytes a
// picture of its size can take.
std::uint8_t sample(std::uint64_t& state, int grainBits, int x, int y, int channel, int width, int height) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  const auto grain = static_cast<int>(state >> (64 - grainBits));
  if (grainBits >= 8) return static_cast<std::uint8_t>(grain);
  const int shade = (x * 160 / width + y * 80 / height + channel * 37) % 200;
  return static_cast<std::uint8_t>(shade + grain + 20);
}

struct JpegToWrite {
  int width;
  int height;
  int components;  // 3 colour, 4 CMYK
  int quality;
  bool progressive;
  bool arithmetic;
  bool blank;
  int grainBits;
};

bool writeJpeg(const fs::path& path, const JpegToWrite& picture) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file.get());
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = picture.components;
  info.in_color_space = picture.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, picture.quality, TRUE);
  if (picture.components == 3 && !picture.blank) {
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  if (picture.progressive) jpeg_simple_progression(&info);
  info.arith_code = picture.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * picture.components);
  std::uint64_t state = 1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < picture.components; ++c) {
        row[static_cast<std::size_t>(x) * picture.components + c] =
            picture.blank ? 250 : sample(state, picture.grainBits, x, y, c, picture.width, picture.height);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool writeSixteenBitPng(const fs::path& path, int width, int height) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 8);
  std::uint64_t state = 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        row[static_cast<std::size_t>(x) * 8 + c * 2] = sample(state, 8, x, y, c, width, height);
        row[static_cast<std::size_t>(x) * 8 + c * 2 + 1] = sample(state, 8, x, y, c, width, height);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool loadsWhole(const fs::path& path) { return dobrelant::graphics::loadImageFile(path).has_value(); }

bool readsRowByRow(const fs::path& path) {
  const auto reader = dobrelant::graphics::JpegRowReader::open(path, 1.0, {});
  if (!reader) return false;
  dobrelant::graphics::Bitmap band(reader->width(), 16);
  for (int y = 0; y < reader->height(); y += band.height) {
    if (!reader->read(band, 0, std::min(band.height, reader->height() - y))) return false;
  }
  return reader->finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: large_picture_load <folder>\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  struct Picture {
    const char* name;
    const char* file;
    std::function<bool(const fs::path&)> make;
    bool jpeg;
  };
  const Picture pictures[] = {
      {"199 MP progressive, full colour", "progressive.jpg",
       [](const fs::path& path) { return writeJpeg(path, {16320, 12190, 3, 90, true, false, false, 5}); }, true},
      {"182 MP CMYK, quality 100", "cmyk.jpg",
       [](const fs::path& path) { return writeJpeg(path, {15600, 11660, 4, 100, false, false, false, 8}); }, true},
      {"199 MP blank page, arithmetic", "blank.jpg",
       [](const fs::path& path) { return writeJpeg(path, {16320, 12190, 3, 80, false, true, true, 0}); }, true},
      {"199 MP 16-bit RGBA PNG", "scan.png",
       [](const fs::path& path) { return writeSixteenBitPng(path, 16320, 12190); }, false},
  };
  for (const auto& picture : pictures) {
    const fs::path path = folder / picture.file;
    if (!fs::exists(path) && !picture.make(path)) {
      std::fprintf(stderr, "could not make %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %.2f GB\n", picture.name, static_cast<double>(fs::file_size(path)) / 1e9);
    dobrelant::bench::measureInChild(picture.name, "whole", [&] { return loadsWhole(path); });
    if (picture.jpeg) dobrelant::bench::measureInChild(picture.name, "row by row", [&] { return readsRowByRow(path); });
  }
  return 0;
}
