#pragma once
#include <string>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::foundation {

// The platform's error object: a domain, a code and a readable description.
struct PlatformError {
  std::string domain;
  int code = 0;
  std::string description;
};

}  // namespace dobrelant::foundation

DOBRELANT_PUBLIC_END
