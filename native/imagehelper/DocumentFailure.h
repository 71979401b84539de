#pragma once
#include <string>

namespace dobrelant::native {

// Why the last document build on this thread failed (the flat functions answer only non-zero);
// empty after a build that succeeded.
std::string lastDocumentFailure();
// Records why a build on this thread was refused before it reached a builder.
void recordDocumentFailure(std::string failure);

}  // namespace dobrelant::native
