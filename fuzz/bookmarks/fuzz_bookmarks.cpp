#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "native/pdf/pdf_document.h"

namespace {

// One scratch file for the whole run: the reader takes a path.
const std::string& scratchPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz_bookmarksXXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fopen(scratchPath().c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  int code = 0;
  i2pdf_doc* doc = i2pdf_newfile(0, "/dev/null", &code);
  if (doc == nullptr) return 0;
  doc->page_count = 8;
  int openLevel = size > 0 ? data[0] % 4 : 0;
  i2pdf_addbookmarks(doc, scratchPath().c_str(), &openLevel);
  number_outlines(doc, 5);
  doc->page_count = 0;
  i2pdf_endfile(&doc);
  return 0;
}
