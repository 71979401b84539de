// dobrelant_demo [--pages N] [output folder [photo folder]]   (--help explains them)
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
// screenshots to its "screens" folder, where the screenshots an earlier run listed are removed first. Exits
// non-zero when any step failed, 2 for arguments it cannot take (a photo folder it cannot use too).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "examples/demo_host/DemoSteps.h"
#include "examples/demo_host/DeskScenes.h"
#include "examples/demo_host/EarlierRuns.h"
#include "examples/demo_host/ScreenUser.h"
#include "services/core/Config.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultPages = 3;
// The session turns the first page and puts the second in grey, so it needs two.
constexpr int kMinPages = 2;
constexpr int kMaxPages = demo::DeskScenes::kMaxPages;

struct Arguments {
  bool help = false;
  std::optional<int> pages;
  std::optional<fs::path> output;
  fs::path photos = DOBRELANT_SAMPLE_PHOTOS;
};

void printUsage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s [--pages N] [output folder [photo folder]]\n"
               "  --pages N      pages of the camera session, %d to %d (default %d)\n"
               "  output folder  where the pages, documents, code images and the screenshots (in its\n"
               "                 screens folder) go, made with any missing parents; a relative folder is\n"
               "                 taken from the current folder (default: DobrelantDemoWorking1 in the\n"
               "                 documents folder, which DOBRELANT_DOCUMENTS_DIR sets)\n"
               "  photo folder   the photos (JPEG or PNG, at least two) that the photo-library session\n"
               "                 shows as the phone's library; the user picks the first two by name\n"
               "                 (default: the sample photos of the build)\n"
               "  --help         this text\n",
               program, kMinPages, kMaxPages, kDefaultPages);
}

// The arguments, or what is wrong with them.
std::variant<Arguments, std::string> parse(int argc, char** argv) {
  Arguments arguments;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      arguments.help = true;
    } else if (argument == "--pages") {
      const std::string range = std::to_string(kMinPages) + " to " + std::to_string(kMaxPages);
      if (i + 1 == argc) return "--pages needs a number of pages, " + range;
      const std::string value = argv[++i];
      // A second value would silently win over the first.
      if (arguments.pages) return "--pages is given twice (" + std::to_string(*arguments.pages) + ", then " + value + ")";
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        return "--pages takes a number of pages, " + range + ", not \"" + value + "\"";
      }
      const unsigned long pages = std::strtoul(value.c_str(), nullptr, 10);
      if (pages < kMinPages || pages > kMaxPages) {
        return "--pages " + value + " is out of range: the camera session shows " + range + " pages";
      }
      arguments.pages = static_cast<int>(pages);
    } else if (!argument.empty() && argument[0] == '-') {
      return "unknown option " + argument;
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.size() > 2) return "more than two folders: the demo takes an output folder and a photo folder";
  if (!folders.empty()) arguments.output = folders[0];
  if (folders.size() == 2) arguments.photos = folders[1];
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // Whole lines as they happen, also into a pipe, so the demo's lines and the library's keep
  // their order.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto parsed = parse(argc, argv);
  if (const auto* wrong = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], wrong->c_str());
    printUsage(stderr, argv[0]);
    return 2;
  }
  const auto& arguments = std::get<Arguments>(parsed);
  if (arguments.help) {
    printUsage(stdout, argv[0]);
    return 0;
  }
  // Before anything runs: a folder the photo-library session cannot use would otherwise surface
  // only after the camera session, as a photo the library screen does not show.
  if (const auto problem = demo::photoFolderProblem(arguments.photos)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], problem->c_str());
    return 2;
  }
  if (arguments.output && !demo::useOutputFolder(*arguments.output)) return 1;
  // Read back, the setting gives the library's default folder when none was set.
  const fs::path setting = dobrelant::services::Config::CaptureSupport::OutputPath();
  if (setting.empty()) {
    std::fprintf(stderr, "the library has no usable output folder: %s\n",
                 dobrelant::services::Config::CaptureSupport::LastLogInfo().c_str());
    return 1;
  }
  const fs::path output = fs::absolute(setting);
  std::printf("output folder: %s\n", output.c_str());
  const fs::path screens = output / "screens";
  const demo::EarlierRuns earlier(output, screens);
  if (earlier.removedScreenshots() > 0) {
    std::printf("removed %zu screenshots of an earlier run from %s\n", earlier.removedScreenshots(), screens.c_str());
  }

  demo::DemoReport report;
  demo::ScreenUser user(screens);
  const auto pages = demo::runCameraSession(user, arguments.pages.value_or(kDefaultPages), report);
  if (!pages.empty()) demo::buildLastCaptureDocuments(output, report);
  demo::runPickerSession(user, arguments.photos, report);
  demo::runScannerSession(user, report);
  demo::writeCodeImages(output, report);
  if (!pages.empty()) demo::writeFlatDocuments(pages, output, report);
  demo::detectAndMatchFaces(report);
  std::vector<fs::path> written = report.files();
  written.insert(written.end(), user.screenshots().begin(), user.screenshots().end());
  report.print(screens, user.screenshots().size(), output, earlier.filesLeft(written));
  return report.succeeded() ? 0 : 1;
}
