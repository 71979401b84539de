#include "platform/foundation/Folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace dobrelant::foundation {
namespace {

std::filesystem::path fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path homeDirectory() {
  if (auto home = fromEnvironment("HOME"); !home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path documentsDirectory() {
  if (auto dir = fromEnvironment("DOBRELANT_DOCUMENTS_DIR"); !dir.empty()) return dir;
  if (auto dir = fromEnvironment("XDG_DOCUMENTS_DIR"); !dir.empty()) return dir;
  return homeDirectory() / "Documents";
}

std::filesystem::path cachesDirectory() {
  if (auto dir = fromEnvironment("DOBRELANT_CACHES_DIR"); !dir.empty()) return dir;
  if (auto dir = fromEnvironment("XDG_CACHE_HOME"); !dir.empty()) return dir;
  return homeDirectory() / ".cache";
}

std::filesystem::path resourceBundleDirectory() {
  if (auto dir = fromEnvironment("DOBRELANT_RESOURCES"); !dir.empty()) return dir;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&resourceBundleDirectory), &info) != 0 && info.dli_fname != nullptr) {
    std::error_code ignored;
    auto libraryDir = std::filesystem::canonical(info.dli_fname, ignored).parent_path();
    auto installed = libraryDir.parent_path() / "share" / "dobrelant";
    if (std::filesystem::is_directory(installed, ignored)) return installed;
  }
  return DOBRELANT_SOURCE_RESOURCES;
}

}  // namespace dobrelant::foundation
