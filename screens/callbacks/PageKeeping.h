#pragma once
// Page handlers run on the main thread, inside the call of the screen that hands them a page. A
// handler that could not keep its page says why here, so that the screen counts and announces only
// the pages that were kept and tells the user about the one that was not. A handler that says
// nothing kept its page (a host's own handler among them).
#include <functional>
#include <optional>
#include <string>

namespace dobrelant::screens {

// Called by a page handler that could not keep the page it was handed.
void reportPageNotKept(std::string reason);

// Runs `handOver`, which hands a page to a page handler, and answers the reason the handler gave
// for not keeping it; nothing when it kept the page.
std::optional<std::string> pageNotKeptDuring(const std::function<void()>& handOver);

}  // namespace dobrelant::screens
