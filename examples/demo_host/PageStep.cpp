#include <algorithm>
#include <cstdio>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "platform/graphics/ImageCodec.h"
#include "services/imghelper/ImgHelper.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
using dobrelant::services::ImgHelper;

bool isPhoto(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

std::vector<fs::path> photosIn(const fs::path& folder) {
  std::vector<fs::path> photos;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && isPhoto(entry.path())) photos.push_back(entry.path());
  }
  if (error) std::fprintf(stderr, "cannot read the photo folder %s: %s\n", folder.c_str(), error.message().c_str());
  std::sort(photos.begin(), photos.end());
  return photos;
}

}  // namespace

std::vector<fs::path> writePages(const fs::path& photoFolder, const fs::path& pageFolder) {
  auto& helper = ImgHelper::shared();
  constexpr int dotsPerInch[] = {100, 150, 200, 300, 500, 600};
  std::printf("pages: %d x %d pixels at %d dpi, JPEG quality %d\n", helper.GetRequiredWidth(),
              helper.GetRequiredHeight(), dotsPerInch[dobrelant::services::rawValue(helper.GetDPI())],
              helper.GetJPEGQuality());
  std::error_code error;
  fs::create_directories(pageFolder, error);
  std::vector<fs::path> pages;
  for (const auto& photo : photosIn(photoFolder)) {
    const auto image = dobrelant::graphics::loadImageFile(photo);
    if (!image) {
      std::printf("skipped %s: not a readable JPEG or PNG\n", photo.filename().c_str());
      continue;
    }
    const fs::path page = pageFolder / (photo.stem().string() + ".JPEG");
    if (!helper.CompressToJPEG(cropToDocument(*image), page.string())) {
      std::printf("failed %s: %s\n", photo.filename().c_str(), ImgHelper::LastError().c_str());
      continue;
    }
    const auto written = dobrelant::graphics::loadImageFile(page);
    std::printf("wrote %s (%d x %d pixels) from %s\n", page.c_str(), written ? written->pixelWidth() : 0,
                written ? written->pixelHeight() : 0, photo.filename().c_str());
    pages.push_back(page);
  }
  return pages;
}

}  // namespace demo
