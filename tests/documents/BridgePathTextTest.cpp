/*
 * Checks that the bridge's TIFF and PDF builders refuse a working folder, page or output path
 * holding an embedded NUL byte. Each refusal must return -1 and record its failure text. Each case
 * taints one path and keeps the other two real. An output file written beforehand must keep its
 * earlier content, showing no builder wrote anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "native/bridge/IImageHelper.h"
#include "native/imagehelper/DocumentFailure.h"
#include "tests/pdf/fixtures/PdfDocuments.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dobrelant::testing;
namespace fs = std::filesystem;
using Message = std::int32_t (dobrelant::native::IImageHelper::*)(const std::string&, const std::vector<std::string>&,
                                                                  const std::string&, std::int32_t, std::int32_t,
                                                                  std::int32_t);

// Reads the file whole as bytes for comparing its content.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The builders take C texts: each path below, cut at its NUL, names a real folder, page or
// document, and the build would go ahead on files the caller did not name.
TEST(DocumentBridge, PathTextsHoldingANulByteAreRefusedBeforeAnyBuilderRuns) {
  TempDir dir;
  dobrelant::native::IImageHelper bridge;
  const auto pages = writeJpegPages(dir.path(), pagesOfKinds({3}));
  // Built with an explicit length of 3 so the NUL stays inside the string instead of ending the
  // literal.
  const std::string nul("\0.x", 3);
  const fs::path output = dir / "doc";
  // Known content that every refused call must leave untouched.
  std::ofstream(output) << "earlier";
  const std::string folder = dir.path().string();
  struct Case {
    const char* name;
    std::string folder;
    std::vector<std::string> pages;
    std::string output;
  };
  const Case cases[] = {{"working folder", folder + nul, pages, output.string()},
                        {"page", folder, {pages[0] + nul}, output.string()},
                        {"output", folder, pages, output.string() + nul}};
  // Member pointers let one loop run every case against both builders with the same sizes and
  // quality.
  const std::pair<const char*, Message> messages[] = {{"tiff", &dobrelant::native::IImageHelper::createTiffFile},
                                                      {"pdf", &dobrelant::native::IImageHelper::createPDFFile}};
  for (const auto& [format, message] : messages) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ", " + c.name);
      EXPECT_EQ((bridge.*message)(c.folder, c.pages, c.output, 200, 200, 40), -1);
      EXPECT_EQ(dobrelant::native::lastDocumentFailure(), "path contains a NUL byte");
      EXPECT_EQ(readAll(output), "earlier");
    }
  }
}

}  // namespace
