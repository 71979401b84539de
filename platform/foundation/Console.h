#pragma once
#include <string_view>

namespace dobrelant::foundation {

// Writes one line to standard output, whole, even when several threads print at once.
void consoleLine(std::string_view text);

}  // namespace dobrelant::foundation
