#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "native/pdf/pdf_document.h"

namespace {

// One scratch file for the whole run (the reader takes a path), removed when the run ends.
char scratch[] = "/tmp/fuzz_bookmarksXXXXXX";

const char* scratchPath() {
  static const bool made = [] {
    const int fd = mkstemp(scratch);
    if (fd < 0) return false;
    close(fd);
    std::atexit([] { unlink(scratch); });
    return true;
  }();
  return made ? scratch : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = scratchPath();
  FILE* file = path != nullptr ? fopen(path, "wb") : nullptr;
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  int code = 0;
  i2pdf_doc* doc = i2pdf_newfile(0, "/dev/null", &code);
  if (doc == nullptr) return 0;
  doc->page_count = 8;
  int openLevel = size > 0 ? data[0] % 4 : 0;
  i2pdf_addbookmarks(doc, path, &openLevel);
  number_outlines(doc, 5);
  doc->page_count = 0;
  i2pdf_endfile(&doc);
  return 0;
}
