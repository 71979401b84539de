#include "native/pdf/input_readers.h"

#include <stdint.h>

extern "C" {

size_t read_from_file(FILE* file, void* buffer, long long offset, size_t length) {
  if (feof(file) || offset < 0) return 0;
  // Readers mostly go on where the last read ended; the stream knows its position without asking
  // the system, while a seek always does.
  const off_t position = static_cast<off_t>(offset);
  if (ftello(file) != position && fseeko(file, position, SEEK_SET) != 0) return 0;
  const size_t n = fread(buffer, 1, length, file);
  if (n < length && ferror(file)) return 0;
  return n;
}

size_t read_from_pfscrambled_file(FILE* file, void* buffer, long long offset, size_t length) {
  const size_t n = read_from_file(file, buffer, offset, length);
  if (offset < PF_HEADER_LENGTH) {
    size_t scrambled = static_cast<size_t>(PF_HEADER_LENGTH - offset);
    if (scrambled > n) scrambled = n;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < scrambled; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
  }
  return n;
}

int read_file_seek(FILE* file, long long offset, int whence) {
  if (file == nullptr) return 1;
  return fseeko(file, static_cast<off_t>(offset), whence);
}

}  // extern "C"
