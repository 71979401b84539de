#include <stdlib.h>
#include <string.h>

#include "native/pdf/pdf_document.h"

extern "C" {

PDFFileWriter* PDFFileWriterInit(const char* path, int* code) {
  auto* sink = static_cast<PDFFileWriter*>(calloc(1, sizeof(PDFFileWriter)));
  if (sink == nullptr) {
    *code = I2PDF_ERR_NOMEM;
    return nullptr;
  }
  sink->path = strdup(path);
  if (sink->path == nullptr) {
    free(sink);
    *code = I2PDF_ERR_NOMEM;
    return nullptr;
  }
  sink->file = fopen(path, "wb");
  if (sink->file == nullptr) {
    free(sink->path);
    free(sink);
    *code = I2PDF_ERR_OPEN;
    return nullptr;
  }
  static constexpr size_t kStreamBuffer = 256 * 1024;
  sink->buffer = static_cast<char*>(malloc(kStreamBuffer));
  if (sink->buffer != nullptr) setvbuf(sink->file, sink->buffer, _IOFBF, kStreamBuffer);
  *code = 0;
  return sink;
}

int PDFFileWriterFlush(PDFFileWriter* sink) {
  if (sink == nullptr || sink->file == nullptr) return 0;
  return fflush(sink->file) == 0 ? 0 : I2PDF_ERR_WRITE;
}

int PDFFileWriterEnd(PDFFileWriter* sink) {
  if (sink == nullptr) return 0;
  int result = 0;
  if (sink->file != nullptr && fclose(sink->file) != 0) result = I2PDF_ERR_WRITE;
  free(sink->buffer);
  free(sink->path);
  free(sink);
  return result;
}

size_t PDFWriteFile(PDFFileWriter* sink, const void* data, size_t length) {
  if (sink == nullptr || sink->file == nullptr) return 0;
  return fwrite(data, 1, length, sink->file);
}

long long PDFFileWriterOffset(PDFFileWriter* sink) {
  if (sink == nullptr || sink->file == nullptr) return -1;
  return static_cast<long long>(ftello(sink->file));
}

}  // extern "C"
