#pragma once
#include "native/bridge/Common.h"

namespace dobrelant::native {

// Hands out version information; unrelated to the service layer's capture settings.
class Config {
 public:
  Common common() const { return Common(); }
};

}  // namespace dobrelant::native
