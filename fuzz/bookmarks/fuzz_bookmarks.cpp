#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "native/pdf/pdf_document.h"

namespace {

// One scratch folder for the whole run, removed when the run ends: the reader takes the bookmark
// file by path, and the document needs a regular file's path as its output (it is never made, so
// nothing is written there).
struct Scratch {
  std::string bookmarks;
  std::string output;
};

const Scratch* scratch() {
  static char folder[] = "/tmp/fuzz_bookmarksXXXXXX";
  static const Scratch* made = [] () -> const Scratch* {
    if (mkdtemp(folder) == nullptr) return nullptr;
    static const Scratch paths{std::string(folder) + "/bookmarks.txt", std::string(folder) + "/document.pdf"};
    std::atexit([] {
      unlink(paths.bookmarks.c_str());
      rmdir(folder);
    });
    return &paths;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch* paths = scratch();
  FILE* file = paths != nullptr ? fopen(paths->bookmarks.c_str(), "wb") : nullptr;
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  int code = 0;
  i2pdf_doc* doc = i2pdf_newfile(0, paths->output.c_str(), &code);
  if (doc == nullptr) abort();  // a writable folder and an absent output: opening must succeed
  doc->page_count = 8;
  int openLevel = size > 0 ? data[0] % 4 : 0;
  i2pdf_addbookmarks(doc, paths->bookmarks.c_str(), &openLevel);
  number_outlines(doc, 5);
  doc->page_count = 0;
  i2pdf_endfile(&doc);
  return 0;
}
