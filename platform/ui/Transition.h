#pragma once
// Shared by the controllers of this module; not for other modules.
#include <functional>

namespace dobrelant::ui {

// Runs a transition's end after the transition time on the dispatch clock when animated (and
// animations are on), else on the next turn of the main queue.
void afterTransition(bool animated, std::function<void()> finish);

}  // namespace dobrelant::ui
