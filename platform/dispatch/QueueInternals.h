#pragma once
// Shared between the queue, main-loop and clock sources of this module; not for other modules.
#include <chrono>
#include <string>

#include "platform/dispatch/Queue.h"

namespace dobrelant::dispatch {

// Runs the task with `queue` marked current on this thread; an exception that escapes a task is
// reported on the console (with the queue's label) and goes no further, so one failing task cannot
// end a worker. `queue` is only compared, never read: a task may drop the last owner of its queue.
void runAsCurrent(const Queue* queue, const std::string& label, const Task& task);
bool isRunningOn(const Queue& queue);

// Hands the task to `queue` once the delay has passed on the dispatch clock. The queue is held
// weakly: a queue that is gone by then drops the task.
void scheduleTimer(Queue& queue, std::chrono::milliseconds delay, Task task);

}  // namespace dobrelant::dispatch
