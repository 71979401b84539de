#include <cstdio>
#include <fstream>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "platform/graphics/ImageCodec.h"
#include "services/codes/OpticalCodeGenerator.h"
#include "services/imghelper/ImgHelper.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

void writeCodeImage(const std::optional<dobrelant::graphics::Image>& code, const fs::path& path) {
  const auto png = code ? dobrelant::graphics::encodePNG(*code) : std::vector<std::uint8_t>{};
  if (png.empty()) {
    std::printf("no code image for %s\n", path.c_str());
    return;
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::printf("code image: %s\n", path.c_str());
}

}  // namespace

void writeDocumentsAndCodes(const std::vector<fs::path>& pages, const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& page : pages) paths.push_back(page.string());
  auto& helper = dobrelant::services::ImgHelper::shared();
  std::printf("%s\n", helper.BuildPdf(paths, (folder / "document.pdf").string()).c_str());
  std::printf("%s\n", helper.BuildTiff(paths, (folder / "document.tiff").string()).c_str());

  const std::string sample = "DOBRELANT-DEMO-0001";
  dobrelant::services::OpticalCodeGenerator generator;
  writeCodeImage(generator.GenerateQRCode(sample), folder / "qr-code.png");
  writeCodeImage(generator.GenerateBarcode(sample), folder / "code-128.png");
}

}  // namespace demo
