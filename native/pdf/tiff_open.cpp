#include "native/pdf/tiff_open.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dobrelant::native {
namespace {

// Answering 1 keeps libtiff from passing the message on to the process-wide handlers.
int keepFirstError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  const int systemError = errno;
  auto* diagnostics = static_cast<TiffDiagnostics*>(user);
  if (diagnostics == nullptr || !diagnostics->firstError.empty()) return 1;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  diagnostics->firstError = (module != nullptr ? std::string(module) + ": " : std::string()) + text;
  if (systemError != 0) diagnostics->firstError += std::string(" (") + std::strerror(systemError) + ")";
  return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

template <typename Open>
TIFF* openWithOwnHandlers(TiffDiagnostics* diagnostics, Open open) {
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, diagnostics);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, nullptr);
  // The handle keeps its own copy of the handlers, so the options can go at once.
  return open(options.get());
}

}  // namespace

TIFF* openTiffQuietly(const char* path, const char* mode, TiffDiagnostics* diagnostics) {
  return openWithOwnHandlers(diagnostics, [&](TIFFOpenOptions* options) { return TIFFOpenExt(path, mode, options); });
}

TIFF* openTiffDescriptorQuietly(int fd, const char* name, const char* mode, TiffDiagnostics* diagnostics) {
  return openWithOwnHandlers(diagnostics,
                             [&](TIFFOpenOptions* options) { return TIFFFdOpenExt(fd, name, mode, options); });
}

}  // namespace dobrelant::native
