#pragma once
#include <chrono>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::dispatch {

// The clock of delayed tasks. It follows real time unless a test switches it to virtual time,
// where it stands still until advanced, so timers and animations can be tested without sleeping.
namespace Clock {

using TimePoint = std::chrono::steady_clock::time_point;

TimePoint now();
void useVirtualTime(bool enabled);
bool isVirtual();
// Moves virtual time forward; delayed tasks that become due are handed to their queues, and
// main-queue tasks that become ready run on the calling thread (it must be the main thread).
void advance(std::chrono::milliseconds step);

}  // namespace Clock
}  // namespace dobrelant::dispatch

DOBRELANT_PUBLIC_END
