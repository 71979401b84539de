// Drives the document builders for the comparison script, and does the work of its floors.
//
//   document_driver pages <folder> <count>        make <count> A4 pages at 200 dpi (page001.jpg ...)
//   document_driver pdf <output> <page>...        one PDF through ImageHelper_CreatePdfFileFromJpegArray
//   document_driver tiff <output> <page>...       one TIFF through ImageHelper_CreateTiffFileFromJpegArray
//   document_driver recode <output> <page>...     decode and re-encode every page with libjpeg alone
//   document_driver service-pages <folder> <page>...
//                                                 re-compress every page as the document service does
//                                                 before a build, into <folder> (page0001.jpg ...)
//   document_driver service-pdf <output> <page>... the document service's road: re-compress every page
//                                                 (beside the output), then build the PDF from them;
//                                                 only the build is timed, and with MEASURE_STEP_FILE
//                                                 set its "wall cpu" milliseconds are written there
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "native/imagehelper/ImageHelper.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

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

// The document service's page settings for A4 pages at 200 dpi.
dobrelant::services::ImgHelper& servicePages() {
  using namespace dobrelant::services;
  ImgHelper& helper = ImgHelper::shared();
  helper.SetPageLayout(LayoutType::a4);
  helper.SetDPI(DPI::dpi200);
  helper.SetImageQuality(ImageQuality::documentQuality);
  helper.setCurrentImageResizeMode(rawValue(ResizeMode::aspectFit));
  return helper;
}

// Re-compresses every page into `folder` as the service does before it builds; the new paths.
std::vector<std::string> recompress(const std::string& folder, const std::vector<char*>& pages) {
  auto& helper = servicePages();
  std::filesystem::create_directories(folder);
  std::vector<std::string> written;
  for (size_t i = 0; i < pages.size(); ++i) {
    char name[32];
    snprintf(name, sizeof name, "/page%04zu.jpg", i + 1);
    written.push_back(folder + name);
    using Result = dobrelant::services::ImgHelper::PagePhotoResult;
    if (helper.compressPagePhoto(pages[i], written.back()) != Result::written) return {};
  }
  return written;
}

double cpuMilliseconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);  // every thread of the process
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

using Builder = decltype(&ImageHelper_CreatePdfFileFromJpegArray);

// One document through one of the flat builders; their result.
int32_t build(Builder builder, const std::string& output, std::vector<char*> pages) {
  const std::string folder = std::filesystem::path(output).parent_path().string();
  ImageHelperHandle handle = ImageHelper_Init();
  const int32_t result = builder(handle, folder.c_str(), pages.data(), static_cast<int32_t>(pages.size()),
                                 output.c_str(), kDensity, kDensity, kQuality);
  ImageHelper_UInit(handle);
  return result;
}

// Re-compresses the pages beside the output, then builds from them and times the build alone.
int servicePdf(const std::string& output, const std::vector<char*>& pages) {
  auto written = recompress(std::filesystem::path(output).parent_path() / "service-road", pages);
  if (written.empty()) return 1;
  std::vector<char*> paths;
  for (std::string& path : written) paths.push_back(path.data());
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = cpuMilliseconds();
  const int32_t result = build(ImageHelper_CreatePdfFileFromJpegArray, output, paths);
  const double cpu = cpuMilliseconds() - cpuBefore;
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (const char* step = getenv("MEASURE_STEP_FILE")) {
    std::ofstream(step) << static_cast<long>(wall) << ' ' << static_cast<long>(cpu) << '\n';
  }
  return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "pages") == 0) return makePages(argv[2], atoi(argv[3]));
  if (argc < 4) {
    fprintf(stderr, "usage: %s pages <folder> <count> | pdf|tiff|recode|service-pdf <output> <page>... | "
                    "service-pages <folder> <page>...\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const std::string output = argv[2];
  std::vector<char*> pages(argv + 3, argv + argc);
  if (mode == "recode") return recode(output, pages);
  if (mode == "service-pages") return recompress(output, pages).empty() ? 1 : 0;
  if (mode == "service-pdf") return servicePdf(output, pages);
  if (mode == "pdf") return build(ImageHelper_CreatePdfFileFromJpegArray, output, pages) == 0 ? 0 : 1;
  if (mode == "tiff") return build(ImageHelper_CreateTiffFileFromJpegArray, output, pages) == 0 ? 0 : 1;
  return 2;
}
