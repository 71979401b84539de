#include <stdio.h>

#include "native/pdf/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  const int pages = get_tiff_count(file, read_from_file);
  // A short read marks the stream at its end for good; reopen for every question.
  fclose(file);
  for (int page = 1; page <= 3 && page <= pages; ++page) {
    file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    tiff_fileinfo info;
    if (read_tiff_fileinfo(file, read_from_file, page, &info) == 0) {
      volatile uint32_t sink = 0;
      for (uint32_t s = 0; s < info.number_of_strips; ++s) sink = sink + info.strip_offsets[s] + info.strip_byte_counts[s];
      free_tiff_fileinfo(&info);
    }
    fclose(file);
  }
  file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  tiff_header* directory = AllocateTIFFHeaderStructure();
  if (directory != nullptr) {
    ReadTIFFHeader(directory, 1, file, read_from_file);
    FreeTIFFHeaderStructure(directory);
  }
  fclose(file);
  return 0;
}
