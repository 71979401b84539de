#include "platform/foundation/BuildTreeLocations.h"

namespace dobrelant::foundation {

// Weak, so that a program's own definitions win wherever the linker meets them.
[[gnu::weak]] const char* buildTreeResources() { return ""; }
[[gnu::weak]] const char* buildTreeOnnxRuntime() { return ""; }

}  // namespace dobrelant::foundation
