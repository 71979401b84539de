// BuildPdf of 20 captured pages, beside its two halves: re-compressing the pages in place (load,
// resize to the page size, JPEG) and the native PDF writer alone. The first is most of the cost.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "native/bridge/IImageHelper.h"
#include "platform/graphics/ImageCodec.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::services::ImgHelper;

constexpr int kPages = 20;

// A folder of 20 page files as a capture leaves them: A4 at 200 dpi, photo-like content.
struct PageFolder {
  fs::path folder = fs::temp_directory_path() / "dobrelant-bench-pages";
  std::vector<std::string> pages;

  PageFolder() {
    fs::create_directories(folder);
    dobrelant::services::Config::CaptureSupport::setOutputPath(folder.string());
    for (int i = 0; i < kPages; ++i) {
      cv::Mat shading(2339 / 16, 1654 / 16, CV_8UC4);
      cv::randu(shading, cv::Scalar::all(0), cv::Scalar::all(255));
      cv::resize(shading, shading, {1654, 2339}, 0, 0, cv::INTER_CUBIC);
      cv::putText(shading, "Page " + std::to_string(i + 1), {200, 400}, cv::FONT_HERSHEY_SIMPLEX, 6,
                  cv::Scalar(0, 0, 0, 255), 12);
      auto bitmap = std::make_shared<dobrelant::graphics::Bitmap>(1654, 2339);
      cv::Mat view(2339, 1654, CV_8UC4, bitmap->pixels.data());
      shading.copyTo(view);
      view.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
      const auto bytes = dobrelant::graphics::encodeJPEG(dobrelant::graphics::Image(bitmap), 0.4);
      const fs::path page = folder / (std::to_string(1'700'000'000 + i) + ".JPEG");
      std::ofstream(page, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      pages.push_back(page.string());
    }
  }
  ~PageFolder() { fs::remove_all(folder); }
};

PageFolder& pageFolder() {
  static PageFolder folder;
  return folder;
}

void BuildPdf_20Pages(benchmark::State& state) {
  auto& pages = pageFolder();
  const std::string output = (pages.folder / "document.pdf").string();
  for (auto _ : state) {
    const std::string result = ImgHelper::shared().BuildPdf(pages.pages, output);
    if (result.rfind("SUCCESS:::", 0) != 0) state.SkipWithError(result.c_str());
  }
}

void Recompression_20Pages(benchmark::State& state) {
  auto& pages = pageFolder();
  for (auto _ : state) {
    for (const std::string& page : pages.pages) {
      const auto image = dobrelant::graphics::loadImageFile(page);
      if (!image || !ImgHelper::shared().CompressToJPEG(*image, page)) state.SkipWithError("re-compression failed");
    }
  }
}

void NativePdfWriter_20Pages(benchmark::State& state) {
  auto& pages = pageFolder();
  ImgHelper::shared();  // makes the shared native settings
  const std::string output = (pages.folder / "native.pdf").string();
  std::vector<char*> paths;
  for (auto& page : pages.pages) paths.push_back(page.data());
  for (auto _ : state) {
    const int result = ImageHelper_CreatePdfFileFromJpegArray(dobrelant::native::IImageHelper::handle(),
                                                              pages.folder.c_str(), paths.data(), kPages,
                                                              output.c_str(), 200, 200, 40);
    if (result != 0) state.SkipWithError("native build failed");
  }
}

}  // namespace

BENCHMARK(BuildPdf_20Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Recompression_20Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(NativePdfWriter_20Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
