#include "native/pdf/jpeg_decode_verdict.h"

#include <sys/stat.h>

#include "native/pdf/jpeg_decode_check.h"

namespace {

struct Checked {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  read_fn read = nullptr;
  int verdict = JPEG_DAMAGED;

  bool operator==(const Checked& other) const {
    return device == other.device && inode == other.inode && size == other.size && read == other.read &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// Per thread: a build adds its pages and words its failures on its caller's thread.
thread_local Checked lastChecked;

bool describe(FILE* file, read_fn read, Checked& checked) {
  struct stat info {};
  if (file == nullptr || fstat(fileno(file), &info) != 0) return false;
  checked = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, read, JPEG_DAMAGED};
  return true;
}

}  // namespace

int rememberJpegDecodeVerdict(FILE* file, read_fn read, int verdict) {
  Checked checked;
  lastChecked = describe(file, read, checked) ? checked : Checked{};
  lastChecked.verdict = verdict;
  return verdict;
}

extern "C" {

int jpeg_decode_verdict(FILE* file, read_fn read) {
  Checked checked;
  if (describe(file, read, checked) && checked == lastChecked) return lastChecked.verdict;
  return jpeg_decodes_cleanly(file, read);
}

}  // extern "C"
