#pragma once
#include "native/bridge/Common.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::native {

// Hands out version information; unrelated to the service layer's capture settings.
class Config {
 public:
  Common common() const { return Common(); }
};

}  // namespace dobrelant::native

DOBRELANT_PUBLIC_END
