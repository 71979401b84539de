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

constexpr std::string_view kSuccess = "SUCCESS:::";

void recordDocument(const std::string& result, std::string kind, const fs::path& path, DemoReport& report) {
  std::printf("%s\n", result.c_str());
  if (result.starts_with(kSuccess)) report.addFile(std::move(kind), path);
  else report.fail(kind + " of the last capture", result);
}

void writeCodeImage(const std::optional<dobrelant::graphics::Image>& code, const fs::path& path, DemoReport& report) {
  const auto png = code ? dobrelant::graphics::encodePNG(*code) : std::vector<std::uint8_t>{};
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (png.empty() || !file) return report.fail("code images", "no code image for " + path.string());
  std::printf("code image: %s\n", path.c_str());
  report.addFile("code image", path);
}

}  // namespace

void buildLastCaptureDocuments(const fs::path& folder, DemoReport& report) {
  std::printf("\n== The documents of the last capture\n");
  auto& helper = dobrelant::services::ImgHelper::shared();
  const fs::path pdf = folder / "capture.pdf";
  const fs::path tiff = folder / "capture.tiff";
  recordDocument(helper.GetPDFForLastCapture(pdf.string()), "PDF", pdf, report);
  recordDocument(helper.GetTiffForLastCapture(tiff.string()), "TIFF", tiff, report);
}

void writeCodeImages(const fs::path& folder, DemoReport& report) {
  std::printf("\n== Code images\n");
  const std::string sample = "DOBRELANT-DEMO-0001";
  dobrelant::services::OpticalCodeGenerator generator;
  writeCodeImage(generator.GenerateQRCode(sample), folder / "qr-code.png", report);
  writeCodeImage(generator.GenerateBarcode(sample), folder / "code-128.png", report);
}

}  // namespace demo
