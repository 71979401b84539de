#pragma once
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace demo {

// The texts of the toasts on a screen right now, oldest first.
std::vector<std::string> toastsOn(dobrelant::ui::ViewController& screen);

}  // namespace demo
