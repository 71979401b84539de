#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <memory>

#include "native/pdf/pdf_document.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/FileReplacement.h"

struct pdf_output_replacement {
  explicit pdf_output_replacement(const char* path) : file(path) {}
  dobrelant::foundation::ReplacementFile file;
};

namespace {

// A stream over the caller's descriptor that closes only its own copy of it.
FILE* streamOverCopyOf(int fd) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* file = own >= 0 ? fdopen(own, "wb") : nullptr;
  if (file == nullptr && own >= 0) close(own);
  return file;
}

// Wraps an open stream (or records why there is none) into a sink that owns it.
PDFFileWriter* makeSink(FILE* file, const char* path, int* code) {
  if (file == nullptr) {
    *code = I2PDF_ERR_OPEN;
    return nullptr;
  }
  auto* sink = static_cast<PDFFileWriter*>(calloc(1, sizeof(PDFFileWriter)));
  char* copy = strdup(path);
  if (sink == nullptr || copy == nullptr) {
    free(copy);
    free(sink);
    fclose(file);
    *code = I2PDF_ERR_NOMEM;
    return nullptr;
  }
  sink->path = copy;
  sink->file = file;
  static constexpr size_t kStreamBuffer = 256 * 1024;
  sink->buffer = static_cast<char*>(malloc(kStreamBuffer));
  if (sink->buffer != nullptr) setvbuf(sink->file, sink->buffer, _IOFBF, kStreamBuffer);
  sink->offset = static_cast<long long>(ftello(file));
  *code = 0;
  return sink;
}

}  // namespace

extern "C" {

PDFFileWriter* PDFFileWriterInit(const char* path, int* code) {
  std::unique_ptr<pdf_output_replacement> replacement;
  try {
    replacement = std::make_unique<pdf_output_replacement>(path);
  } catch (...) {
    *code = I2PDF_ERR_NOMEM;
    return nullptr;
  }
  if (replacement->file.openError()) {
    *code = I2PDF_ERR_OPEN;
    return nullptr;
  }
  PDFFileWriter* sink = makeSink(streamOverCopyOf(replacement->file.fd()), path, code);
  if (sink != nullptr) sink->replacement = replacement.release();
  return sink;
}

PDFFileWriter* PDFFileWriterInitDescriptor(int fd, int* code) { return makeSink(streamOverCopyOf(fd), "", code); }

int PDFFileWriterCommit(PDFFileWriter* sink) {
  if (sink == nullptr || sink->replacement == nullptr) return 0;
  if (PDFFileWriterFlush(sink) != 0) return I2PDF_ERR_WRITE;
  return sink->replacement->file.commit() ? I2PDF_ERR_WRITE : 0;
}

int PDFFileWriterReplaces(PDFFileWriter* sink, FILE* file) {
  if (sink == nullptr || sink->replacement == nullptr || file == nullptr) return 0;
  const auto output = dobrelant::foundation::fileIdentity(sink->replacement->file.target().native());
  return output && output == dobrelant::foundation::fileIdentity(fileno(file));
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
  // Without a commit the output path keeps what it held.
  delete sink->replacement;
  free(sink);
  return result;
}

size_t PDFWriteFile(PDFFileWriter* sink, const void* data, size_t length) {
  if (sink == nullptr || sink->file == nullptr) return 0;
  const size_t written = fwrite(data, 1, length, sink->file);
  if (sink->offset >= 0) sink->offset += static_cast<long long>(written);
  return written;
}

long long PDFFileWriterOffset(PDFFileWriter* sink) {
  if (sink == nullptr || sink->file == nullptr) return -1;
  return sink->offset;
}

size_t PDFFileWriterCopyFile(PDFFileWriter* sink, int fd, long long offset, size_t length) {
  // The copy lands at the descriptor's own position, behind whatever the stream still buffers.
  if (sink == nullptr || sink->file == nullptr || sink->offset < 0 || fflush(sink->file) != 0) return 0;
  const int output = fileno(sink->file);
  off_t from = static_cast<off_t>(offset);
  size_t copied = 0;
  while (copied < length) {
    const ssize_t n = sendfile(output, fd, &from, length - copied);
    if (n <= 0) break;
    copied += static_cast<size_t>(n);
  }
  sink->offset += static_cast<long long>(copied);
  return copied;
}

}  // extern "C"
