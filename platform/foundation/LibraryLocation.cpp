#include "platform/foundation/LibraryLocation.h"

#include <dlfcn.h>

namespace dobrelant::foundation {

std::filesystem::path libraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&libraryDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
  // Through the library's links (libdobrelant.so.1 and the like) to the file itself.
  std::error_code ignored;
  const auto file = std::filesystem::canonical(info.dli_fname, ignored);
  return ignored ? std::filesystem::path() : file.parent_path();
}

}  // namespace dobrelant::foundation
