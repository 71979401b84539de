// Drives the document builders for the comparison script, and does the work of its floors.
//
//   document_driver pages <folder> <count>        make <count> A4 pages at 200 dpi (page001.jpg ...)
//   document_driver pdf <output> <page>...        one PDF through ImageHelper_CreatePdfFileFromJpegArray
//   document_driver tiff <output> <page>...       one TIFF through ImageHelper_CreateTiffFileFromJpegArray
//   document_driver recode <output> <page>...     decode and re-encode every page with libjpeg alone
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "native/imagehelper/ImageHelper.h"

namespace {

constexpr int kA4Width = 1654;
constexpr int kA4Height = 2339;
constexpr int kDensity = 200;
constexpr int kQuality = 40;

bool writePage(const std::string& path, int seed) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = kA4Width;
  info.image_height = kA4Height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  info.density_unit = 1;
  info.X_density = info.Y_density = kDensity;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(kA4Width) * 3);
  unsigned noise = static_cast<unsigned>(seed) * 2654435761U + 1;
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (unsigned x = 0; x < kA4Width; ++x) {
      noise = noise * 1103515245U + 12345U;
      // Paper with lines of "text": mostly light, dark bands every 40 rows.
      const bool ink = (y / 8) % 5 == 0 && (x / 6 + seed) % 9 < 6 && x > 120 && x < kA4Width - 120;
      const unsigned base = ink ? 40 : 235;
      for (unsigned c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<JSAMPLE>(base + (noise >> (28 - c)) % 12);
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return fclose(out) == 0;
}

int makePages(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/page%03d.jpg", i);
    if (!writePage(folder + name, i)) return 1;
  }
  return 0;
}

int recode(const std::string& output, const std::vector<char*>& pages) {
  FILE* out = fopen(output.c_str(), "wb");
  if (out == nullptr) return 1;
  for (char* page : pages) {
    FILE* in = fopen(page, "rb");
    if (in == nullptr) return 1;
    jpeg_decompress_struct din;
    jpeg_compress_struct cout;
    jpeg_error_mgr derr, cerr;
    din.err = jpeg_std_error(&derr);
    cout.err = jpeg_std_error(&cerr);
    jpeg_create_decompress(&din);
    jpeg_create_compress(&cout);
    jpeg_stdio_src(&din, in);
    jpeg_stdio_dest(&cout, out);
    jpeg_read_header(&din, TRUE);
    jpeg_start_decompress(&din);
    cout.image_width = din.output_width;
    cout.image_height = din.output_height;
    cout.input_components = din.output_components;
    cout.in_color_space = din.out_color_space;
    jpeg_set_defaults(&cout);
    jpeg_set_quality(&cout, kQuality, TRUE);
    jpeg_start_compress(&cout, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(din.output_width) * din.output_components);
    while (din.output_scanline < din.output_height) {
      JSAMPROW line = row.data();
      jpeg_read_scanlines(&din, &line, 1);
      jpeg_write_scanlines(&cout, &line, 1);
    }
    jpeg_finish_compress(&cout);
    jpeg_finish_decompress(&din);
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    fclose(in);
  }
  return fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "pages") == 0) return makePages(argv[2], atoi(argv[3]));
  if (argc < 4) {
    fprintf(stderr, "usage: %s pages <folder> <count> | pdf|tiff|recode <output> <page>...\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const std::string output = argv[2];
  std::vector<char*> pages(argv + 3, argv + argc);
  if (mode == "recode") return recode(output, pages);
  const std::string folder = std::filesystem::path(output).parent_path().string();
  ImageHelperHandle handle = ImageHelper_Init();
  const auto count = static_cast<int32_t>(pages.size());
  int32_t result = 1;
  if (mode == "pdf") {
    result = ImageHelper_CreatePdfFileFromJpegArray(handle, folder.c_str(), pages.data(), count, output.c_str(), kDensity,
                                                    kDensity, kQuality);
  } else if (mode == "tiff") {
    result = ImageHelper_CreateTiffFileFromJpegArray(handle, folder.c_str(), pages.data(), count, output.c_str(),
                                                     kDensity, kDensity, kQuality);
  }
  ImageHelper_UInit(handle);
  return result == 0 ? 0 : 1;
}
