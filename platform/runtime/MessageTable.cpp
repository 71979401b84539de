#include "platform/runtime/MessageTable.h"

namespace dobrelant::runtime {

std::vector<std::string> MessageTable::names() const {
  std::vector<std::string> all;
  all.reserve(entries_.size());
  for (const auto& entry : entries_) all.push_back(entry.first);
  return all;
}

}  // namespace dobrelant::runtime
