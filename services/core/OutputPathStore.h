#pragma once
#include <string>
#include <string_view>

namespace dobrelant::services::outputpath {

// The stored value of Config::CaptureSupport::OutputPath, without the working-folder rules.
std::string stored();
void store(std::string_view path);
// Stores `path` only while nothing is stored (a host's value set meanwhile wins); answers the
// value stored afterwards.
std::string storeIfEmpty(std::string_view path);

}  // namespace dobrelant::services::outputpath
