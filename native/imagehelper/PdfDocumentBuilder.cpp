#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "native/imagehelper/CImageHelper.h"
#include "native/imagehelper/DocumentOutput.h"
#include "native/pdf/i2pdf.h"
#include "native/pdf/jpeg_decode_check.h"
#include "native/pdf/jpeg_decode_verdict.h"
#include "native/pdf/proven_pages.h"
#include "native/util/file_utils.h"
#include "native/util/regular_file.h"
#include "platform/foundation/DescriptorShortage.h"

namespace dobrelant::native {

namespace {

// Ends the writer's document on every way out of a build.
class PdfDocument {
 public:
  explicit PdfDocument(int fd) {
    int code = 0;
    doc_ = i2pdf_newfile_descriptor(0, fd, &code);
  }
  ~PdfDocument() {
    if (doc_ != nullptr) i2pdf_endfile(&doc_);
  }
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  i2pdf_doc* get() const { return doc_; }

 private:
  i2pdf_doc* doc_ = nullptr;
};

// The writer's code says only that a write fell short; the system's reason (a full disk, say) is
// what the caller can act on.
std::string makeFailure(i2pdf_doc* doc, int systemError) {
  std::string failure = "Failed to make pdf file";
  if (static_cast<std::uint32_t>(i2pdf_last_error(doc)) == I2PDF_ERR_WRITE && systemError != 0) {
    failure += std::string(": ") + std::strerror(systemError);
  }
  return failure;
}

// The writer answers only that a page is unusable; a page it had to decode to refuse is worth
// naming, since it opens as a picture elsewhere. Asked only once a page was refused, with the
// system's error as the writer gave up (a page that could not be opened for want of descriptors is
// not at fault), and answered from the writer's own decode of it.
std::string addFailure(const char* page, int addError) {
  std::string failure = std::string("Failed to add page to pdf: ") + page;
  const std::string shortage = failure + ": " + std::string(dobrelant::foundation::kOutOfFileDescriptors);
  if (dobrelant::foundation::isDescriptorShortage(addError)) return shortage;
  std::unique_ptr<FILE, int (*)(FILE*)> file(openRegularFileForReading(page), fclose);
  if (!file) return dobrelant::foundation::isDescriptorShortage(errno) ? shortage : failure;
  switch (jpeg_decode_verdict(file.get(), read_from_file)) {
    case JPEG_DAMAGED: return failure + ": its image data is damaged";
    case JPEG_COLOUR_UNSUPPORTED: return failure + ": its colours are neither grey nor RGB (CMYK, say)";
    case JPEG_SIZE_UNPROVEN: return failure + ": its image declares more pixels than its scan data proves";
    default: return failure;
  }
}

}  // namespace

// The resolutions and the quality are not used: each page keeps its JPEG bytes and its own
// density decides its size.
void CImageHelper::createPdfFileFromJpegArray(const char* workingFolder, const char* const* pages,
                                              std::int32_t count, const char* outputPath, std::int32_t,
                                              std::int32_t, std::int32_t) {
  if (!directory_can_rwd(workingFolder)) {
    throw std::invalid_argument("Directory not having read, write & delete permissions for tiff file");
  }
  const auto file = openDocumentOutput(outputPath, pages, count, "Failed to create new file");
  {
    PdfDocument doc(file->fd());
    if (doc.get() == nullptr) throw std::invalid_argument("Failed to create new file");
    // Every page is known before the first is added: their decodes run side by side here, and
    // each add then only confirms that its page is still the file proven.
    proveJpegPages(pages, count);
    for (std::int32_t i = 0; i < count; ++i) {
      const char* page = pages != nullptr ? pages[i] : nullptr;
      if (page == nullptr) throw std::invalid_argument("memory not available");
      errno = 0;
      if (i2pdf_addjpeg(doc.get(), page, 0) != 0) throw std::invalid_argument(addFailure(page, errno));
    }
    errno = 0;
    if (i2pdf_makefile(doc.get()) != 0) throw std::invalid_argument(makeFailure(doc.get(), errno));
  }
  if (const auto failure = file->commit()) throw std::invalid_argument("Failed to make pdf file: " + *failure);
}

}  // namespace dobrelant::native
