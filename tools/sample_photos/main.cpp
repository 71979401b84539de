// Renders sample document photos with their true page corners, for demos and for measuring how
// closely corner detection finds pages.
//
//   sample_photos <out dir> <count> <seed> [--varied] [--long-side <pixels>]
//
// Writes photo_01.jpg ... and corners.json. --varied renders the hard scenes a corner model is
// trained and judged on (each photo's scene is in corners.json); --long-side renders small photos. Photo n depends only on the seed and n, so a larger
// set with the same seed starts with the photos of a smaller one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/ImageCodec.h"
#include "tools/sample_photos/PageRenderer.h"
#include "tools/sample_photos/PhotoComposer.h"

namespace {

namespace graphics = dobrelant::graphics;

bool writeJPEG(const cv::Mat& bgr, double quality, const std::filesystem::path& path) {
  graphics::Bitmap bitmap(bgr.cols, bgr.rows);
  cv::Mat bgra(bgr.rows, bgr.cols, CV_8UC4, bitmap.pixels.data(), static_cast<std::size_t>(bitmap.stride));
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  const auto bytes = graphics::encodeJPEG(graphics::Image(std::make_shared<const graphics::Bitmap>(std::move(bitmap))), quality);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return !bytes.empty() && file.good();
}

std::string photoName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "photo_%02d.jpg", number);
  return name;
}

bool parseNumber(const char* text, unsigned long max, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 10);
  return end != text && *end == '\0' && value <= max;
}

bool parseOptions(int argc, char** argv, sample_photos::PhotoOptions& options) {
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    unsigned long longSide = 0;
    if (option == "--varied") {
      options.varied = true;
    } else if (option == "--long-side" && i + 1 < argc && parseNumber(argv[i + 1], 20000, longSide) && longSide >= 64) {
      options.longSide = static_cast<int>(longSide);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long count = 0, seed = 0;
  sample_photos::PhotoOptions options;
  if (argc < 4 || !parseNumber(argv[2], 9999, count) || count == 0 || !parseNumber(argv[3], 0xFFFFFFFFul, seed) ||
      !parseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: sample_photos <out dir> <count 1..9999> <seed 0..4294967295> [--varied] "
                 "[--long-side <64..20000>]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "sample_photos: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }

  struct FontCachesRelease {
    ~FontCachesRelease() { sample_photos::releaseFontCaches(); }
  } fontCaches;
  nlohmann::json photos = nlohmann::json::array();
  for (unsigned long n = 1; n <= count; ++n) {
    sample_photos::Random random(static_cast<std::uint32_t>(seed) ^ static_cast<std::uint32_t>(n * 0x9E3779B9ul));
    const sample_photos::SamplePhoto photo = sample_photos::composePhoto(random, options);
    const std::string name = photoName(static_cast<int>(n));
    if (!writeJPEG(photo.bgr, photo.jpegQuality, folder / name)) {
      std::fprintf(stderr, "sample_photos: cannot write %s\n", (folder / name).c_str());
      return 1;
    }
    nlohmann::json corners = nlohmann::json::array();
    for (const auto& p : photo.corners) corners.push_back({std::round(p.x * 100) / 100, std::round(p.y * 100) / 100});
    nlohmann::json entry = {{"file", name}, {"width", photo.bgr.cols}, {"height", photo.bgr.rows}, {"corners", corners}};
    if (options.varied) entry["scene"] = photo.scene;
    photos.push_back(std::move(entry));
  }

  const nlohmann::json index = {
      {"seed", seed},
      {"corner_order", {"top-left", "top-right", "bottom-right", "bottom-left"}},
      {"units", "pixels; (0, 0) is the outer corner of the top-left pixel"},
      {"photos", photos}};
  std::ofstream file(folder / "corners.json");
  file << index.dump(2) << '\n';
  if (!file) {
    std::fprintf(stderr, "sample_photos: cannot write corners.json\n");
    return 1;
  }
  return 0;
}
