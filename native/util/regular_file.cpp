#include "native/util/regular_file.h"

#include "platform/foundation/FileIdentity.h"

namespace dobrelant::native {

bool isOneOfTheFiles(const char* path, const char* const* paths, std::int32_t count) {
  if (path == nullptr || paths == nullptr) return false;
  const auto self = foundation::fileIdentity(path);
  if (!self) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (paths[i] != nullptr && foundation::fileIdentity(paths[i]) == self) return true;
  }
  return false;
}

}  // namespace dobrelant::native
