#include "native/pdf/jpeg_decode_verdict.h"

#include <optional>

#include "platform/foundation/FileIdentity.h"

namespace {

using dobrelant::foundation::FileVersion;

struct Checked {
  std::optional<FileVersion> version;
  read_fn read = nullptr;
  int verdict = JPEG_DAMAGED;
};

// Per thread: a build adds its pages and words its failures on its caller's thread.
thread_local Checked lastChecked;

// The version of the file open as `file`; nothing for a stream over memory or a file gone bad.
std::optional<FileVersion> versionOf(FILE* file) {
  if (file == nullptr) return std::nullopt;
  const int descriptor = fileno(file);
  return descriptor < 0 ? std::nullopt : dobrelant::foundation::fileVersion(descriptor);
}

}  // namespace

extern "C" {

int jpeg_decode_check_remembered(FILE* file, read_fn read) {
  const int verdict = jpeg_decodes_cleanly(file, read);
  lastChecked = {versionOf(file), read, verdict};
  return verdict;
}

int jpeg_decode_verdict(FILE* file, read_fn read) {
  const std::optional<FileVersion> version = versionOf(file);
  if (version && version == lastChecked.version && read == lastChecked.read) return lastChecked.verdict;
  return jpeg_decode_check_remembered(file, read);
}

}  // extern "C"
