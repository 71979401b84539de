#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/dispatch/QueueInternals.h"
#include "platform/foundation/Console.h"

namespace dobrelant::dispatch {
namespace {

// The queues whose tasks this thread is running, innermost last (a sync call nests them).
thread_local std::vector<const Queue*> runningQueues;

}  // namespace

void runAsCurrent(const Queue* queue, const std::string& label, const Task& task) {
  runningQueues.push_back(queue);
  try {
    task();
  } catch (const std::exception& error) {
    foundation::consoleLine("Task on queue " + label + " failed: " + error.what());
  } catch (...) {
    foundation::consoleLine("Task on queue " + label + " failed with an unknown error");
  }
  runningQueues.pop_back();
}

bool isRunningOn(const Queue& queue) {
  return std::find(runningQueues.begin(), runningQueues.end(), &queue) != runningQueues.end();
}

}  // namespace dobrelant::dispatch
