#pragma once

namespace dobrelant::screens {

// Turns the device back to portrait without animating the change. The camera, picker and review
// screens run it first when they load. Main thread.
void forcePortrait();

}  // namespace dobrelant::screens
