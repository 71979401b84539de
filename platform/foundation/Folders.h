#pragma once
#include <filesystem>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::foundation {

// The user's documents folder: $DOBRELANT_DOCUMENTS_DIR, else $XDG_DOCUMENTS_DIR, else ~/Documents.
std::filesystem::path documentsDirectory();

// The user's caches folder: $DOBRELANT_CACHES_DIR, else $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path cachesDirectory();

// The library's resource bundle: $DOBRELANT_RESOURCES, else share/dobrelant beside the installed
// library, else the source tree's resources/ folder (for builds that were never installed).
std::filesystem::path resourceBundleDirectory();

}  // namespace dobrelant::foundation

DOBRELANT_PUBLIC_END
