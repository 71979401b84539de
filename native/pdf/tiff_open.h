#pragma once
#include <tiffio.h>

#include <string>

namespace dobrelant::native {

// libtiff's process-wide message handlers belong to the host, which may use libtiff itself. The
// library's own files get handlers of their own instead: nothing is printed, and the first error
// (with the system's reason when there is one) is kept here for the caller to report.
struct TiffDiagnostics {
  std::string firstError;
};

// TIFFOpen and TIFFFdOpen with the library's own handlers; `diagnostics` may be null.
TIFF* openTiffQuietly(const char* path, const char* mode, TiffDiagnostics* diagnostics = nullptr);
TIFF* openTiffDescriptorQuietly(int fd, const char* name, const char* mode, TiffDiagnostics* diagnostics = nullptr);

}  // namespace dobrelant::native
