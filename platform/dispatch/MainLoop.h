#pragma once
#include <chrono>
#include <functional>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::dispatch {

// The main queue's run loop. A host calls run() on its main thread; tests pump it instead.
// The first thread that runs or pumps the loop becomes the main thread.
namespace MainLoop {

// Runs main-queue tasks until stop() is called.
void run();
void stop();

// Runs main-queue tasks until the condition holds or the timeout passes (real time); answers the
// condition's last value. With the virtual clock, timers fire only through Clock::advance.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs every main-queue task that is ready now, including tasks they add; answers how many ran.
int drain();

}  // namespace MainLoop
}  // namespace dobrelant::dispatch

DOBRELANT_PUBLIC_END
