#include <stdarg.h>
#include <string.h>

#include "native/pdf/pdf_document.h"

namespace {

constexpr long long kLargestXrefOffset = 9'999'999'999;

}  // namespace

extern "C" {

int i2pdf_fail(i2pdf_doc* doc, int code, int step) {
  doc->error_status = (static_cast<uint64_t>(static_cast<uint32_t>(step)) << 32) | static_cast<uint32_t>(code);
  return code;
}

int i2pdf_recorded_code(const i2pdf_doc* doc) { return static_cast<int>(doc->error_status & 0xFFFFFFFFu); }

long long pdf_tell(i2pdf_doc* doc) { return doc->tell(doc->sink); }

int pdf_write_bytes(i2pdf_doc* doc, int step, const void* data, size_t length) {
  if (length == 0) return 0;
  if (doc->write(doc->sink, data, length) != length) return i2pdf_fail(doc, I2PDF_ERR_WRITE, step);
  return 0;
}

int write_buffer(i2pdf_doc* doc, int step) {
  return pdf_write_bytes(doc, step, doc->format_buffer, strlen(doc->format_buffer));
}

int pdf_printf(i2pdf_doc* doc, int step, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(doc->format_buffer, I2PDF_FORMAT_BUFFER_SIZE, format, args);
  va_end(args);
  // Nothing the writer formats comes near the buffer's size; a truncated object would be corrupt.
  if (length < 0 || length >= I2PDF_FORMAT_BUFFER_SIZE) return i2pdf_fail(doc, I2PDF_ERR_WRITE, step);
  return write_buffer(doc, step);
}

int write_xref_entry(i2pdf_doc* doc, int step, long long offset) {
  // An entry has ten digits for its offset: an object further in cannot be found by a reader, and
  // the document cannot be written.
  if (offset > kLargestXrefOffset) return i2pdf_fail(doc, I2PDF_ERR_WRITE, step);
  return pdf_printf(doc, step, "%.10lld %.5d n\r\n", offset, 0);
}

}  // extern "C"
