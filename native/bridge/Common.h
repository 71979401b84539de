#pragma once
#include <optional>
#include <string>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::native {

// The native library's version and release date, for hosts: the fixed texts "1.0.4" and
// "22-03-2024" of this interface, which do not follow the library's version (<dobrelant/Version.h>).
class Common {
 public:
  Common();

  const std::string& SDK_UPDATED_ON() const { return updatedOn_; }
  const std::string& SDK_VERSION() const { return version_; }
  const std::string& SDK_VERSION_MAJOR() const { return major_; }
  const std::string& SDK_VERSION_MINOR() const { return minor_; }
  const std::string& SDK_VERSION_PATCH() const { return patch_; }

  // {"SDK_UPDATED_ON": ..., "SDK_VERSION": ...} as compact JSON; nullopt when it cannot be written.
  std::optional<std::string> getSDKInfo() const;

 private:
  std::string updatedOn_;
  std::string version_;
  std::string major_;
  std::string minor_;
  std::string patch_;
};

}  // namespace dobrelant::native

DOBRELANT_PUBLIC_END
