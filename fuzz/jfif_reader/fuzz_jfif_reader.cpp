#include <stdio.h>

#include "native/pdf/jfif_reader.h"
#include "native/pdf/jpeg_stream_check.h"

// The first byte chooses the reader; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (file == nullptr) return 0;
  const read_fn read = (data[0] & 1) ? read_from_pfscrambled_file : read_from_file;
  jfif_fileinfo info;
  read_jfif_fileinfo(file, read, &info);
  // The PDF writer walks every page's markers before it embeds the page.
  rewind(file);
  jpeg_stream_is_complete(file, read);
  fclose(file);
  return 0;
}
