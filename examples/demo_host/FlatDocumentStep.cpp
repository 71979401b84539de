
#include <cstdio>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "native/imagehelper/ImageHelper.h"

namespace demo {

void writeFlatDocuments(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& folder,
                        DemoReport& report) {
  std::printf("\n== The flat C document functions\n");
  std::vector<std::string> texts;
  for (const auto& page : pages) texts.push_back(page.string());
  std::vector<char*> paths;
  for (auto& text : texts) paths.push_back(text.data());
  const auto count = static_cast<int32_t>(paths.size());

  ImageHelperHandle handle = ImageHelper_Init();
  const int32_t dpi = ImageHelper_GetDPI(handle);
  const int32_t quality = ImageHelper_GetJPEGQuality(handle);
  const std::string pdf = (folder / "flat-document.pdf").string();
  const std::string tiff = (folder / "flat-document.tiff").string();
  const int32_t pdfResult = ImageHelper_CreatePdfFileFromJpegArray(handle, folder.c_str(), paths.data(), count,
                                                                   pdf.c_str(), dpi, dpi, quality);
  const int32_t tiffResult = ImageHelper_CreateTiffFileFromJpegArray(handle, folder.c_str(), paths.data(), count,
                                                                     tiff.c_str(), dpi, dpi, quality);
  ImageHelper_UInit(handle);
  std::printf("flat PDF:  %s (result %d)\n", pdf.c_str(), pdfResult);
  std::printf("flat TIFF: %s (result %d)\n", tiff.c_str(), tiffResult);
  if (pdfResult == 0) report.addFile("flat PDF", pdf);
  else report.fail("flat PDF", "ImageHelper_CreatePdfFileFromJpegArray answered " + std::to_string(pdfResult));
  if (tiffResult == 0) report.addFile("flat TIFF", tiff);
  else report.fail("flat TIFF", "ImageHelper_CreateTiffFileFromJpegArray answered " + std::to_string(tiffResult));
}

}  // namespace demo
