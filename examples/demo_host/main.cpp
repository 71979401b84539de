// dobrelant_demo [--pages N] [output folder [photo folder]]
//
// What a host developer sees first: whole capture sessions as a user runs them, headless on the
// library's virtual cameras, the main run loop and virtual time, with a screenshot of every
// screen state. In order: a session on the library's camera screen over N pages on a desk (3 by
// default) and the PDF and TIFF of it; a session through the photo-library screen on the photo
// folder (by default the bundled sample photos); the scanner screen reading a QR code; code
// images; the flat C document functions; faces.
//
// The pages and documents go to the output folder, by default the library's own
// ("DobrelantDemoWorking1" in the documents folder, which DOBRELANT_DOCUMENTS_DIR sets), the
// screenshots to its "screens" folder. Exits non-zero when any step failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "examples/demo_host/DemoSteps.h"
#include "examples/demo_host/DeskScenes.h"
#include "examples/demo_host/ScreenUser.h"
#include "services/core/Config.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultPages = 3;
// The session turns the first page and puts the second in grey, so it needs two.
constexpr int kMinPages = 2;
constexpr int kMaxPages = demo::DeskScenes::kMaxPages;

struct Arguments {
  int pages = kDefaultPages;
  std::optional<fs::path> output;
  fs::path photos = DOBRELANT_SAMPLE_PHOTOS;
};

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments arguments;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long pages = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || pages < kMinPages || pages > kMaxPages) return std::nullopt;
      arguments.pages = static_cast<int>(pages);
    } else if (argv[i][0] == '-') {
      return std::nullopt;
    } else {
      folders.emplace_back(argv[i]);
    }
  }
  if (folders.size() > 2) return std::nullopt;
  if (!folders.empty()) arguments.output = folders[0];
  if (folders.size() == 2) arguments.photos = folders[1];
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // Whole lines as they happen, also into a pipe, so the demo's lines and the library's keep
  // their order.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto arguments = parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: %s [--pages %d..%d] [output folder [photo folder]]\n", argv[0], kMinPages, kMaxPages);
    return 2;
  }
  if (arguments->output && !demo::useOutputFolder(*arguments->output)) return 1;
  // Read back, the setting gives the library's default folder when none was set.
  const fs::path setting = dobrelant::services::Config::CaptureSupport::OutputPath();
  if (setting.empty()) {
    std::fprintf(stderr, "the library has no usable output folder: %s\n",
                 dobrelant::services::Config::CaptureSupport::LastLogInfo().c_str());
    return 1;
  }
  const fs::path output = fs::absolute(setting);
  std::printf("output folder: %s\n", output.c_str());

  demo::DemoReport report;
  demo::ScreenUser user(output / "screens");
  const auto pages = demo::runCameraSession(user, arguments->pages, report);
  if (!pages.empty()) demo::buildLastCaptureDocuments(output, report);
  demo::runPickerSession(user, arguments->photos, report);
  demo::runScannerSession(user, report);
  demo::writeCodeImages(output, report);
  if (!pages.empty()) demo::writeFlatDocuments(pages, output, report);
  demo::detectAndMatchFaces(report);
  report.print(output / "screens", user.screenshots().size());
  return report.succeeded() ? 0 : 1;
}
