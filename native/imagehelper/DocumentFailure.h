#pragma once
#include <string>

namespace dobrelant::native {

// Why the last document build on this thread failed (the flat functions answer only non-zero);
// empty after a build that succeeded.
std::string lastDocumentFailure();

}  // namespace dobrelant::native
