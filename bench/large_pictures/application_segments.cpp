// A 300 x 200 photo behind <megabytes> of APP1 segments (its EXIF segment first, then segments of
// XMP-like data of the largest size), taken by every road that decodes a host's file, each in a
// child whose wall time and peak memory are reported: the layer's loader, LoadImage,
// CompressAndGetThumbnail, BuildPdf and BuildTiff (the document builds re-compress their page in
// place, so each is given a copy).
//   cmake -S . -B build/bench -DDOBRELANT_BUILD_BENCH=ON && cmake --build build/bench --target application_segments
//   build/bench/bench/large_pictures/application_segments <folder> <megabytes>
// The file is made in the folder and removed at the end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/large_pictures/ChildMeasure.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "services/imghelper/ImgHelper.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::graphics::Image;

using dobrelant::bench::measureInChild;

constexpr const char* kName = "photo behind APP1 segments";
constexpr std::size_t kSegmentLength = 0xFFFF;  // counts its two length bytes

std::vector<std::uint8_t> photo() {
  auto pixels = std::make_shared<dobrelant::graphics::Bitmap>(300, 200);
  for (int y = 0; y < pixels->height; ++y) {
    for (int x = 0; x < pixels->width * 4; ++x) pixels->row(y)[x] = static_cast<std::uint8_t>(x + y);
  }
  return dobrelant::graphics::encodeJPEG(Image(pixels), 0.9);
}

std::vector<std::uint8_t> exifSegment() {
  // Little-endian TIFF header, one directory entry: Orientation (SHORT) 6.
  const std::vector<std::uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                             0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, static_cast<std::uint8_t>(payload.size() + 2)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

bool writeFile(const fs::path& path, std::uint64_t megabytes) {
  const auto jpeg = photo();
  std::ofstream out(path, std::ios::binary);
  const auto put = [&out](const std::vector<std::uint8_t>& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  put({jpeg[0], jpeg[1]});
  put(exifSegment());
  std::vector<std::uint8_t> segment = {0xFF, 0xE1, kSegmentLength >> 8, kSegmentLength & 0xFF};
  const std::string name = "http://ns.adobe.com/xap/1.0/";
  segment.insert(segment.end(), name.begin(), name.end());
  segment.resize(2 + kSegmentLength, ' ');
  const std::uint64_t count = (megabytes << 20) / segment.size();
  for (std::uint64_t i = 0; i < count; ++i) put(segment);
  put({jpeg.begin() + 2, jpeg.end()});
  return static_cast<bool>(out);
}

bool succeeded(const std::string& result) { return result.rfind("SUCCESS:::", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <megabytes of APP1 segments>\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  const fs::path file = folder / "behind_app1.jpg";
  if (!writeFile(file, std::strtoull(argv[2], nullptr, 10))) return 1;
  std::printf("%s: %.0f MB\n", file.c_str(), static_cast<double>(fs::file_size(file)) / 1e6);
  auto& helper = dobrelant::services::ImgHelper::shared();
  const auto copy = [&](const char* name) {
    const fs::path page = folder / name;
    fs::copy_file(file, page, fs::copy_options::overwrite_existing);
    return page.string();
  };
  measureInChild(kName, "load", [&] { return dobrelant::graphics::loadImageFile(file).has_value(); });
  measureInChild(kName, "LoadImage", [&] {
    try {
      return helper.LoadImage(file.string(), 2000, 2000).pixelWidth() > 0;
    } catch (...) {
      return false;
    }
  });
  measureInChild(kName, "CompressAndGetThumbnail", [&] {
    try {
      return helper.CompressAndGetThumbnail(file.string(), (folder / "page.jpg").string()).pixelWidth() > 0;
    } catch (...) {
      return false;
    }
  });
  measureInChild(kName, "BuildPdf", [&] { return succeeded(helper.BuildPdf({copy("pdf_page.jpg")}, (folder / "out.pdf").string())); });
  measureInChild(kName, "BuildTiff", [&] { return succeeded(helper.BuildTiff({copy("tiff_page.jpg")}, (folder / "out.tif").string())); });
  for (const char* name : {"behind_app1.jpg", "page.jpg", "pdf_page.jpg", "tiff_page.jpg", "out.pdf", "out.tif"}) {
    fs::remove(folder / name);
  }
  return 0;
}
