#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class ViewController;

// A transition from one scene of a storyboard to another, as the source controller hears of it
// just before it runs (prepareForSegue). The library's own storyboards start none; a host's
// subclass of a screen may still be handed one by its own code.
struct StoryboardSegue {
  std::string identifier;
  std::shared_ptr<ViewController> source;
  std::shared_ptr<ViewController> destination;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END
