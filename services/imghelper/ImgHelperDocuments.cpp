#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "native/imagehelper/DocumentFailure.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DescriptorShortage.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/PathText.h"
#include "platform/foundation/RegularFile.h"
#include "platform/graphics/ImageCodec.h"
#include "services/core/Config.h"
#include "services/imghelper/ImgHelper.h"
#include "services/imghelper/ImgHelperMessageGroups.h"

namespace dobrelant::services {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kFailed = 1;

std::string absoluteForm(std::string_view path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(path), error);
  return error ? std::string(path) : absolute.string();
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == fs::path::preferred_separator) path.pop_back();
  return path;
}

// Why no document may be written at `outputPath`, if none may. Files are compared, not names: a
// hard or symbolic link to a page is that page. The comparison is made before the pages are
// re-compressed, since re-compressing a page gives it a new file and leaves a hard link at the
// output holding the old one; the native builder compares again as it opens the output.
std::optional<std::string> outputRefusal(std::string_view outputPath, const std::vector<std::string>& pages) {
  if (foundation::holdsNulByte(outputPath)) return "Output file refused - " + std::string(foundation::kPathHoldsNulByte);
  const auto output = foundation::fileIdentity(outputPath);
  const auto isOutput = [&](const std::string& page) { return foundation::fileIdentity(page) == output; };
  if (output && std::ranges::any_of(pages, isOutput)) {
    return "Output file is one of the pages - " + absoluteForm(outputPath);
  }
  return std::nullopt;
}

// A page that does not open may be missing, or the process may have had no descriptor left for it
// (`readError`, the system's error as its reading ended, or a second try now, tells which); only
// the first is the page's fault.
std::string unreadablePageText(const std::string& page, const std::string& absolute, int readError) {
  bool shortage = foundation::isDescriptorShortage(readError);
  if (!shortage && !foundation::holdsNulByte(page)) {
    // Through the one opener of pages: a FIFO or a device, which it has just refused, is looked at
    // and never opened (opening a FIFO would let a writer blocked on it through).
    const foundation::FileDescriptor probe(foundation::openRegularFile(page.c_str()));
    shortage = !probe.valid() && foundation::isDescriptorShortage(errno);
  }
  if (shortage) return "Input file not opened, " + std::string(foundation::kOutOfFileDescriptors) + " - " + absolute;
  return "Input file not found - " + absolute;
}

bool entryExists(std::string_view path) {
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

std::string buildFromSettings(ImgHelper& helper, ImgHelper::DocumentFormat format,
                              const std::vector<std::string>& pages, std::string_view outputPath) {
  if (pages.empty()) return "FAILED:::NO IMAGES AVAILABLE";
  if (outputPath.empty()) return "FAILED:::TIFF FILE PATH EMPTY";
  const std::string folder = withoutTrailingSeparator(absoluteForm(Config::CaptureSupport::OutputPath()));
  const DPI dpi = helper.GetDPI();
  const std::int32_t quality = helper.GetJPEGQuality();
  const bool pdf = format == ImgHelper::DocumentFormat::pdf;
  const std::int32_t result = pdf ? helper.createPdfFileFromJpegArray(folder, pages, outputPath, dpi, dpi, quality)
                                  : helper.CreateTiffFileFromJpegArray(folder, pages, outputPath, dpi, dpi, quality);
  if (result == 0 && entryExists(outputPath)) return "SUCCESS:::" + std::string(outputPath);
  return pdf ? "FAILED:::UNABLE TO CREATE PDF FILE" : "FAILED:::UNABLE TO CREATE TIFF FILE";
}

std::string buildForLastCapture(ImgHelper& helper, ImgHelper::DocumentFormat format, std::string_view outputPath) {
  const std::vector<std::string> pages = lastCapturedImagePaths();
  if (pages.empty()) {
    ImgHelper::reportError("No captured image found", ImgHelper::Echo::lastLogInfo);
    return "FAILED:::No captured image found";
  }
  return buildFromSettings(helper, format, pages, outputPath);
}

}  // namespace

// Settles the working folder and re-compresses every page in place to the current settings, then
// hands the pages to the native builder. Each page is rewritten through a temporary file, so a
// failure part-way leaves every page either as it was or fully re-compressed.
std::int32_t ImgHelper::buildDocument(DocumentFormat format, std::string_view workingFolder,
                                      const std::vector<std::string>& pages, std::string_view outputPath,
                                      DPI xResolution, DPI yResolution, std::int32_t quality) {
  const bool pdf = format == DocumentFormat::pdf;
  std::string folder(workingFolder);
  if (!validateDirectory(folder)) {
    reportError("Invalid working directory - Using default directory",
                pdf ? Echo::lastLogInfoAndConsole : Echo::none);
    folder = defaultWorkingDirectory();
    if (folder.empty()) {
      reportError("Unable to create working directory", Echo::lastLogInfoAndConsole);
      return kFailed;
    }
  }
  const auto [xDpi, yDpi] = dpiPairValues(rawValue(xResolution), rawValue(yResolution));
  if (pages.empty()) {
    if (pdf) {
      setLastError("No input files found");
      foundation::consoleLine("No input files found");
    } else {
      reportError("No input files found", Echo::lastLogInfoAndConsole);
    }
    return kFailed;
  }
  if (const auto refusal = outputRefusal(outputPath, pages)) {
    reportError(*refusal, Echo::lastLogInfoAndConsole);
    return kFailed;
  }
  for (const std::string& page : pages) {
    // Read by the path as given: relative to a deep working folder, its absolute form can be longer
    // than the system takes.
    errno = 0;
    const PagePhotoResult compressed = compressPagePhoto(page, page);
    if (compressed == PagePhotoResult::unreadable) {
      reportError(unreadablePageText(page, absoluteForm(page), errno), Echo::lastLogInfoAndConsole);
      return kFailed;
    }
    if (compressed == PagePhotoResult::notCompressed) {
      if (pdf) {
        reportError("Tiff creation failed", Echo::lastLogInfoAndConsole);
        return kFailed;
      }
      // The page file is as it was; the document still takes it.
      reportError("Unable to compress", Echo::lastLogInfoAndConsole);
    }
  }
  const std::string output(outputPath);
  const std::int32_t result = pdf ? Handle.createPDFFile(folder, pages, output, xDpi, yDpi, quality)
                                  : Handle.createTiffFile(folder, pages, output, xDpi, yDpi, quality);
  // The result only says that the build failed; the host needs the reason (a full disk, a page the
  // builder refused) to do anything about it.
  if (result != 0) reportError(native::lastDocumentFailure(), Echo::lastLogInfoAndConsole);
  return result;
}

std::int32_t ImgHelper::CreateTiffFileFromJpegArray(std::string_view workingFolder, const std::vector<std::string>& pages,
                                                    std::string_view outputPath, DPI xResolution, DPI yResolution,
                                                    std::int32_t quality) {
  return buildDocument(DocumentFormat::tiff, workingFolder, pages, outputPath, xResolution, yResolution, quality);
}

std::int32_t ImgHelper::createPdfFileFromJpegArray(std::string_view workingFolder, const std::vector<std::string>& pages,
                                                   std::string_view outputPath, DPI xResolution, DPI yResolution,
                                                   std::int32_t quality) {
  return buildDocument(DocumentFormat::pdf, workingFolder, pages, outputPath, xResolution, yResolution, quality);
}

std::string ImgHelper::BuildTiff(const std::vector<std::string>& ImageArray, std::string_view TiffFilePath) {
  return buildFromSettings(*this, DocumentFormat::tiff, ImageArray, TiffFilePath);
}

std::string ImgHelper::BuildPdf(const std::vector<std::string>& ImageArray, std::string_view OutputFilePath) {
  return buildFromSettings(*this, DocumentFormat::pdf, ImageArray, OutputFilePath);
}

std::string ImgHelper::GetPDFForLastCapture(std::string_view outputImagePath) {
  return buildForLastCapture(*this, DocumentFormat::pdf, outputImagePath);
}

std::string ImgHelper::GetTiffForLastCapture(std::string_view outputImagePath) {
  return buildForLastCapture(*this, DocumentFormat::tiff, outputImagePath);
}

namespace messages {

void addDocumentMessages(runtime::MessageTable& t) {
  using Integer = std::int64_t;
  using Pages = std::vector<std::string>;
  // Enumerations arrive as plain integers and are passed on unchecked; the resolution rule turns
  // an unknown value into 200 dots per inch. A quality beyond 32 bits is held to that range (the
  // JPEG coder takes 1 to 100 in any case).
  using Builder = Integer(ImgHelper&, const std::string&, const Pages&, const std::string&, Integer, Integer, Integer);
  const auto entry = [](auto build) {
    return [build](ImgHelper& h, const std::string& folder, const Pages& pages, const std::string& output,
                   Integer x, Integer y, Integer quality) -> Integer {
      const auto quality32 = static_cast<std::int32_t>(std::clamp<Integer>(quality, INT32_MIN, INT32_MAX));
      return (h.*build)(folder, pages, output, static_cast<DPI>(x), static_cast<DPI>(y), quality32);
    };
  };
  t.add<Builder>("CreateTiffFileFromJpegArray::::::", entry(&ImgHelper::CreateTiffFileFromJpegArray));
  t.add<Builder>("CreatePdfFileFromJpegArray::::::", entry(&ImgHelper::createPdfFileFromJpegArray));
  // The text entries never fill their error out-parameter: every outcome is in the text.
  using Build = std::string(ImgHelper&, const Pages&, const std::string&, runtime::ErrorOut);
  t.add<Build>("BuildTiff:::", [](ImgHelper& h, const Pages& pages, const std::string& output, runtime::ErrorOut) {
    return h.BuildTiff(pages, output);
  });
  t.add<Build>("BuildPdf:::", [](ImgHelper& h, const Pages& pages, const std::string& output, runtime::ErrorOut) {
    return h.BuildPdf(pages, output);
  });
  using ForLast = std::string(ImgHelper&, const std::string&, runtime::ErrorOut);
  t.add<ForLast>("GetPdfForLastCapture::", [](ImgHelper& h, const std::string& output, runtime::ErrorOut) {
    return h.GetPDFForLastCapture(output);
  });
  t.add<ForLast>("GetTiffForLastCapture::", [](ImgHelper& h, const std::string& output, runtime::ErrorOut) {
    return h.GetTiffForLastCapture(output);
  });
}

}  // namespace messages
}  // namespace dobrelant::services
