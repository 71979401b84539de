#pragma once
#include <filesystem>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::foundation {

// The user's documents folder: $DOBRELANT_DOCUMENTS_DIR, else $XDG_DOCUMENTS_DIR, else ~/Documents.
std::filesystem::path documentsDirectory();

// The user's caches folder: $DOBRELANT_CACHES_DIR, else $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path cachesDirectory();

// The library's resource bundle: $DOBRELANT_RESOURCES, else share/dobrelant beside the library (in
// the build tree as installed), else, for a program of the build tree that links the modules
// itself, the build's resources/ folder.
std::filesystem::path resourceBundleDirectory();

}  // namespace dobrelant::foundation

DOBRELANT_PUBLIC_END
