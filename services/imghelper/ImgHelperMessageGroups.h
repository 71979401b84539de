#pragma once
#include <optional>

#include "platform/runtime/MessageTable.h"
#include "services/core/ImgException.h"

namespace dobrelant::services::messages {

// Each group of ImgHelper's operations registers its own message entries.
void addSettingsMessages(runtime::MessageTable& table);
void addCompressionMessages(runtime::MessageTable& table);
void addLoadingMessages(runtime::MessageTable& table);
void addTransformMessages(runtime::MessageTable& table);
void addDocumentMessages(runtime::MessageTable& table);

// For entries with an error out-parameter: the operation's result, or, when it throws, no result
// and the error stored where the caller asked for it.
template <typename Operation>
auto resultOrError(runtime::ErrorOut error, Operation&& operation) -> std::optional<decltype(operation())> {
  try {
    return operation();
  } catch (const ImgException& thrown) {
    if (error != nullptr) *error = thrown.platformError();
    return std::nullopt;
  }
}

}  // namespace dobrelant::services::messages
