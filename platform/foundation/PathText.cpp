/*
 * Reports whether a path text holds a NUL byte at any position.
 */
#include "platform/foundation/PathText.h"

namespace dobrelant::foundation {

bool holdsNulByte(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace dobrelant::foundation
