#pragma once
#include "platform/runtime/MessageTable.h"

namespace dobrelant::services::messages {

// Each group of ImgHelper's operations registers its own message entries.
void addSettingsMessages(runtime::MessageTable& table);
void addCompressionMessages(runtime::MessageTable& table);

}  // namespace dobrelant::services::messages
