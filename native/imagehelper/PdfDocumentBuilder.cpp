#include <stdexcept>

#include "native/imagehelper/CImageHelper.h"
#include "native/pdf/i2pdf.h"
#include "native/util/file_utils.h"

namespace dobrelant::native {

namespace {

// Ends the writer's document on every way out of a build.
class PdfDocument {
 public:
  explicit PdfDocument(const char* outputPath) {
    int code = 0;
    doc_ = i2pdf_newfile(0, outputPath, &code);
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

}  // namespace

// The resolutions and the quality are not used: each page keeps its JPEG bytes and its own
// density decides its size.
void CImageHelper::createPdfFileFromJpegArray(const char* workingFolder, const char* const* pages,
                                              std::int32_t count, const char* outputPath, std::int32_t,
                                              std::int32_t, std::int32_t) {
  if (!directory_can_rwd(workingFolder)) {
    throw std::invalid_argument("Directory not having read, write & delete permissions for tiff file");
  }
  PdfDocument doc(outputPath);
  if (doc.get() == nullptr) throw std::invalid_argument("Failed to create new file");
  for (std::int32_t i = 0; i < count; ++i) {
    const char* page = pages != nullptr ? pages[i] : nullptr;
    if (page == nullptr) throw std::invalid_argument("memory not available");
    if (i2pdf_addjpeg(doc.get(), page, 0) != 0) throw std::invalid_argument("Failed to add page to pdf");
  }
  if (i2pdf_makefile(doc.get()) != 0) throw std::invalid_argument("Failed to make pdf file");
}

}  // namespace dobrelant::native
