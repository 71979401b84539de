// Runs the demo host as a person would from the README (a small session, no output folder given)
// and checks what it left with tools that are not ours: qpdf and pdfinfo for the PDF, tiffinfo
// for the TIFF, identify for the pages and the screenshots. The demo takes a while, so it runs once
// and one test checks all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using dobrelant::testing::haveProgram;
using dobrelant::testing::runCommand;

constexpr std::size_t kCameraPages = 2;
constexpr std::size_t kLibraryPages = 2;
// A4 at 200 dpi; a page keeps its aspect, so it fills one side exactly and fits within the other.
constexpr int kPageWidth = 1653;
constexpr int kPageHeight = 2338;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

using Files = std::multimap<std::string, fs::path>;

// The summary's files by kind: lines "  <kind, 12 wide> <path>" after "== Summary", other than
// the screenshots' line, the count of earlier runs' files and the failures.
Files summaryFiles(const std::string& console) {
  Files files;
  const auto summary = console.find("== Summary");
  std::istringstream lines(summary == std::string::npos ? std::string() : console.substr(summary));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 16 || line.compare(0, 2, "  ") != 0 || line[14] != ' ') continue;
    std::string kind = line.substr(2, 12);
    kind.erase(kind.find_last_not_of(' ') + 1);
    if (kind != "screenshots" && kind != "earlier runs" && kind != "FAILED") files.emplace(kind, line.substr(15));
  }
  return files;
}

std::vector<fs::path> filesOf(const Files& files, const std::string& kind) {
  std::vector<fs::path> paths;
  for (auto [it, end] = files.equal_range(kind); it != end; ++it) paths.push_back(it->second);
  return paths;
}

int countOf(const std::string& text, const std::string& word) {
  int count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

void expectA4PageAt200Dpi(const fs::path& page) {
  SCOPED_TRACE(page.string());
  std::string info;
  ASSERT_EQ(runCommand("identify -format '%w %h %x %y %U' " + quoted(page), &info), 0) << info;
  int width = 0, height = 0;
  double xDpi = 0, yDpi = 0;
  char units[32] = {};
  ASSERT_EQ(std::sscanf(info.c_str(), "%d %d %lf %lf %31s", &width, &height, &xDpi, &yDpi, units), 5) << info;
  EXPECT_EQ(std::string(units), "PixelsPerInch");
  EXPECT_EQ(xDpi, 200);
  EXPECT_EQ(yDpi, 200);
  EXPECT_TRUE((width == kPageWidth && height <= kPageHeight) || (height == kPageHeight && width <= kPageWidth))
      << width << " x " << height;
}

void expectDocumentsOf(const fs::path& pdf, const fs::path& tiff, std::size_t pages) {
  std::string report;
  EXPECT_EQ(runCommand("qpdf --check " + quoted(pdf), &report), 0) << report;
  ASSERT_EQ(runCommand("pdfinfo " + quoted(pdf), &report), 0) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("Pages: +" + std::to_string(pages) + "\n"))) << report;
  ASSERT_EQ(runCommand("tiffinfo " + quoted(tiff), &report), 0) << report;
  EXPECT_EQ(countOf(report, "TIFF Directory at offset"), static_cast<int>(pages)) << report;
}

// The screenshots the run listed in its screens folder.
std::vector<std::string> listedScreenshots(const fs::path& folder) {
  std::vector<std::string> names;
  std::ifstream list(folder / ".demo-screenshots");
  for (std::string name; std::getline(list, name);) names.push_back(name);
  return names;
}

// Every screen state is a numbered PNG, in order, that decodes.
void expectScreenshots(const std::vector<std::string>& names, const fs::path& folder) {
  ASSERT_GE(names.size(), 20u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    char number[24];
    std::snprintf(number, sizeof number, "%02zu-", i + 1);
    EXPECT_EQ(names[i].rfind(number, 0), 0u);
    std::string info;
    EXPECT_EQ(runCommand("identify -format '%m %w %h' " + quoted(folder / names[i]), &info), 0) << info;
    EXPECT_EQ(info, "PNG 780 1688");
  }
}

TEST(DemoEndToEnd, RunsAWholeSessionIntoTheLibrarysDefaultFolder) {
  for (const char* tool : {"qpdf", "pdfinfo", "tiffinfo", "identify"}) {
    if (!haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // Left in the build tree for a person to look at; made afresh on every run.
  const fs::path documents = dobrelant::testing::testOutput("demo-documents");
  const fs::path output = documents / "DobrelantDemoWorking1";
  std::error_code ignored;
  fs::remove_all(documents, ignored);
  // A person's second run: an earlier run left a screenshot (on its list) and a page in the folder,
  // and the person put a picture of their own beside the screenshots.
  fs::create_directories(output / "screens");
  std::ofstream(output / "screens" / "01-earlier-run.png") << "an earlier run's screenshot";
  std::ofstream(output / "screens" / ".demo-screenshots") << "01-earlier-run.png\n";
  std::ofstream(output / "screens" / "01-holiday.png") << "the person's own picture";
  std::ofstream(output / "1000000000.JPEG") << "an earlier run's page";

  std::string console;
  const int status = runCommand("DOBRELANT_DOCUMENTS_DIR=" + quoted(documents) + " " + quoted(DOBRELANT_DEMO_PROGRAM) +
                                    " --pages " + std::to_string(kCameraPages),
                                &console);
  ASSERT_EQ(status, 0) << console;
  EXPECT_NE(console.find("every step succeeded"), std::string::npos) << console;
  EXPECT_NE(console.find("Images Count = " + std::to_string(kCameraPages)), std::string::npos) << console;
  // Camera pages reach their review screen cut along the outline found on them; picked photos whole.
  EXPECT_EQ(countOf(console, "the review screen shows page-"), countOf(console, "cropped, with its renderings"))
      << console;
  EXPECT_EQ(countOf(console, "the review screen shows photo-"),
            countOf(console, "uncropped (its crop polygon starts on the guide square), with its renderings"))
      << console;
  EXPECT_EQ(countOf(console, "the review screen shows photo-"), static_cast<int>(kLibraryPages)) << console;

  const Files files = summaryFiles(console);
  for (const auto& [kind, path] : files) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(path.string().rfind(output.string(), 0), 0u) << path;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
  }
  EXPECT_EQ(filesOf(files, "camera page").size(), kCameraPages) << console;
  EXPECT_EQ(filesOf(files, "library page").size(), kLibraryPages) << console;
  for (const auto& kind : {"camera page", "library page"}) {
    for (const auto& page : filesOf(files, kind)) expectA4PageAt200Dpi(page);
  }

  const auto pdf = filesOf(files, "PDF"), tiff = filesOf(files, "TIFF");
  ASSERT_EQ(pdf.size(), 1u) << console;
  ASSERT_EQ(tiff.size(), 1u) << console;
  {
    SCOPED_TRACE("the documents of the camera session");
    expectDocumentsOf(pdf.front(), tiff.front(), kCameraPages);
  }
  const auto flatPdf = filesOf(files, "flat PDF"), flatTiff = filesOf(files, "flat TIFF");
  ASSERT_EQ(flatPdf.size(), 1u) << console;
  ASSERT_EQ(flatTiff.size(), 1u) << console;
  {
    SCOPED_TRACE("the documents of the flat C functions");
    expectDocumentsOf(flatPdf.front(), flatTiff.front(), kCameraPages);
  }
  // The summary's count is what the screens folder holds, and it says what is not of this run.
  auto screenshots = listedScreenshots(output / "screens");
  expectScreenshots(screenshots, output / "screens");
  EXPECT_NE(console.find("removed 1 screenshots of an earlier run"), std::string::npos) << console;
  EXPECT_NE(console.find(std::to_string(screenshots.size()) + " PNG files in " + (output / "screens").string()),
            std::string::npos)
      << console;
  screenshots.insert(screenshots.end(), {".demo-screenshots", "01-holiday.png"});
  std::sort(screenshots.begin(), screenshots.end());
  EXPECT_EQ(dobrelant::testing::folderEntries(output / "screens"), screenshots)
      << "the screens folder holds this run's screenshots, their list and the person's own picture";
  EXPECT_NE(console.find("earlier runs 2 more files in " + output.string()), std::string::npos) << console;
  EXPECT_TRUE(fs::exists(output / "1000000000.JPEG")) << "a page of an earlier run is left as it was";
}

// The library makes only the last folder of an output path; the demo makes whatever it is given.
TEST(DemoEndToEnd, MakesTheOutputFolderItIsGivenWithItsParents) {
  const dobrelant::testing::TempDir folders;
  const fs::path output = folders.path() / "new" / "parents" / "output";
  std::string console;
  ASSERT_EQ(runCommand(quoted(DOBRELANT_DEMO_PROGRAM) + " --pages 2 " + quoted(output), &console), 0) << console;
  EXPECT_NE(console.find("output folder: " + output.string() + "\n"), std::string::npos) << console;
  const Files files = summaryFiles(console);
  EXPECT_FALSE(files.empty()) << console;
  for (const auto& [kind, path] : files) EXPECT_EQ(path.parent_path(), output) << kind;

  std::ofstream(folders.path() / "a-file") << "not a folder";
  EXPECT_EQ(runCommand(quoted(DOBRELANT_DEMO_PROGRAM) + " " + quoted(folders.path() / "a-file" / "output"), &console), 1);
  EXPECT_NE(console.find("cannot be made"), std::string::npos) << console;
}

TEST(DemoEndToEnd, RefusesAPageCountItCannotShow) {
  std::string console;
  EXPECT_EQ(runCommand(quoted(DOBRELANT_DEMO_PROGRAM) + " --pages 1", &console), 2) << console;
  EXPECT_NE(console.find("usage:"), std::string::npos) << console;
}

}  // namespace
