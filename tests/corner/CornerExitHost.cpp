// A host that ends while the corner model is in use, in one of the ways a host may, at a chosen
// moment. However far the work got, the host must end with status 0, without hanging or crashing.
// Usage: corner_exit_host <way> <milliseconds>, the ways being:
//   return         starts a load as a camera screen does (in the background) and returns from main
//   exit-elsewhere starts a load and calls exit on another thread while main goes on waiting
//   detect         loads, runs live detection on several threads and returns from main
//   fork           forks while a load is queued; the child exits at once, the parent waits for it
//   locking-sink   returns from main holding a lock that the host's console sink takes
//   exiting-sink   a console sink that calls exit, reached by a second load
//   exiting-sink-at-return
//                  a console sink that calls exit, and a return from main while the load goes on;
//                  the sink ends with status 5 when it hears a line after the exit has begun
//   load-at-exit   asks for a load in an exit handler; status 4 when the load starts
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ExitHold.h"
#include "services/corner/CornerInferenceEngine.h"

namespace {

using dobrelant::services::CornerEngineCallback;
using dobrelant::services::CornerInferenceEngine;
using namespace std::chrono_literals;

// The camera screen's part: it only hears the outcome.
class IgnoringCallback : public CornerEngineCallback {
 public:
  void onEngineReady(CornerInferenceEngine&) override {}
  void onEngineFailed(const dobrelant::foundation::PlatformError&) override {}
};

CornerInferenceEngine& engine() { return CornerInferenceEngine::shared(); }

void loadInBackground() { engine().loadModelInBackground(std::make_shared<IgnoringCallback>()); }

// Longer than any run of this host; its test stops it long before.
void waitForTheEnd() { std::this_thread::sleep_for(1h); }

int exitElsewhere(std::chrono::milliseconds delay) {
  loadInBackground();
  std::thread([delay] {
    std::this_thread::sleep_for(delay);
    std::exit(0);
  }).detach();
  waitForTheEnd();
  return 1;
}

int detect(std::chrono::milliseconds delay) {
  engine().loadModel(nullptr);
  auto photo = std::make_shared<dobrelant::graphics::Bitmap>(640, 480);
  const dobrelant::graphics::Image image(photo);
  for (int i = 0; i < 4; ++i) {
    dobrelant::dispatch::Queue::global().async([image] {
      for (;;) engine().detectCorners(image);
    });
  }
  std::this_thread::sleep_for(delay);
  return 0;
}

// The child's status, or 3 when it has not ended by far.
int forkWhileQueued() {
  loadInBackground();
  const pid_t child = fork();
  if (child == 0) std::exit(0);
  for (int waited = 0; waited < 3000; ++waited) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    std::this_thread::sleep_for(10ms);
  }
  kill(child, SIGKILL);
  return 3;
}

std::mutex hostLock;

int returnHoldingTheSinksLock(std::chrono::milliseconds delay) {
  dobrelant::foundation::setConsoleSink([](std::string_view) { std::lock_guard hold(hostLock); });
  hostLock.lock();
  loadInBackground();
  std::this_thread::sleep_for(delay);
  return 0;
}

int exitFromTheSink() {
  engine().loadModel(nullptr);
  dobrelant::foundation::setConsoleSink([](std::string_view) { std::exit(0); });
  loadInBackground();
  waitForTheEnd();
  return 1;
}

std::atomic<bool> exitBegan{false};

// Made on the main thread before its first load, so that it goes after the wait that the load
// adds to the thread's end: when it goes, the process is past the start of its exit.
struct NoteOfTheExit {
  ~NoteOfTheExit() { exitBegan = true; }
};

int returnWithAnExitingSink(std::chrono::milliseconds delay) {
  thread_local NoteOfTheExit note;
  (void)note;
  dobrelant::foundation::setConsoleSink([](std::string_view) {
    if (exitBegan) _exit(5);
    std::exit(0);
  });
  loadInBackground();
  std::this_thread::sleep_for(delay);
  return 0;
}

int loadAtExit() {
  // Registered before the wait, so it runs once the process is ending.
  std::atexit([] {
    loadInBackground();
    _exit(CornerInferenceEngine::loadsInFlight() == 0 ? 0 : 4);
  });
  dobrelant::foundation::ExitHold::waitBeforeEarlierExitHandlers();
  std::exit(3);
}

}  // namespace

// The host ends with threads still at work, whose memory (and the runtime objects the process's end
// no longer releases) a leak checker at exit would count as lost.
extern "C" const char* __asan_default_options() { return "leak_check_at_exit=0"; }

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string way = argv[1];
  const std::chrono::milliseconds delay(std::atoi(argv[2]));
  if (way == "return") {
    loadInBackground();
    std::this_thread::sleep_for(delay);
    return 0;
  }
  if (way == "exit-elsewhere") return exitElsewhere(delay);
  if (way == "detect") return detect(delay);
  if (way == "fork") return forkWhileQueued();
  if (way == "locking-sink") return returnHoldingTheSinksLock(delay);
  if (way == "exiting-sink") return exitFromTheSink();
  if (way == "exiting-sink-at-return") return returnWithAnExitingSink(delay);
  if (way == "load-at-exit") return loadAtExit();
  return 2;
}
