#pragma once
#include <cstdint>
#include <memory>

#include "platform/foundation/FileReplacement.h"

namespace dobrelant::native {

// The new document file for `outputPath`: it takes the place of whatever is there only once the
// whole document is written, so a failed build leaves an earlier document untouched and no partial
// file. Throws std::invalid_argument with `refusal` (and the reason) for a missing path, a path
// that is not a regular file, and a path that names one of the document's own pages (the build
// would replace the page with the document).
std::unique_ptr<foundation::ReplacementFile> openDocumentOutput(const char* outputPath, const char* const* pages,
                                                                std::int32_t count, const char* refusal);

}  // namespace dobrelant::native
