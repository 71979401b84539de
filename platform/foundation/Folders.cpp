#include "platform/foundation/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/BuildTreeLocations.h"
#include "platform/foundation/LibraryLocation.h"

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
  // Where the installation puts the bundle relative to the library (the build tree has a link there
  // too); the library's folder is empty only when the loader cannot say where the library is.
  const auto libraryDir = libraryDirectory();
  const auto beside = (libraryDir / DOBRELANT_LIBDIR_TO_BUNDLE).lexically_normal();
  std::error_code ignored;
  if (!libraryDir.empty() && std::filesystem::is_directory(beside, ignored)) return beside;
  if (const std::filesystem::path build = buildTreeResources(); !build.empty()) return build;
  return beside;
}

}  // namespace dobrelant::foundation
