// A host that ends while the corner model is in use, in one of the ways a host may, at a phase of
// the work that it makes certain: a load or a run stopped at a gate of the runtime stand-in
// (RuntimeGate.h), opened once the end waits for it. However far the work got, the host must end
// with status 0, without hanging or crashing.
// Usage: corner_exit_host <way> <phase>. The phase is a gate of the stand-in, "none" (no gate: the
// host ends right after asking for the load), "done" (once the load has finished) or, for detect,
// "running" (once every detection thread has detected). The ways:
//   return         starts a load as a camera screen does (in the background) and returns from main;
//                  the first exit handler the host registered ends with 4 when a hold is left
//   exit-elsewhere starts a load and calls exit on another thread while main goes on waiting;
//                  likewise 4 when a hold is left
//   detect         loads, runs live detection on several threads and returns from main; at the
//                  phase "reading-image", loads as a camera screen does, starts one detection whose
//                  first read of the image's pixels stops at a gate of the host's own (outside the
//                  runtime), and returns from main; the host's first exit handler, so its last,
//                  ends with 6 when that detection still stands at the gate then
//   detect-exit    as detect, but calls exit(0) on the main thread instead of returning
//   fork           forks while a load waits at the gate; the child exits at once, the parent
//                  waits for it (3 when it has not ended by far)
//   locking-sink   returns from main holding a lock that the host's console sink takes
//   exiting-sink   a console sink that calls exit, reached by a second load
//   exiting-sink-at-return
//                  a console sink that calls exit, and a return from main while the load goes on;
//                  the sink ends with status 5 when it hears a line after the exit has begun
//   exiting-sink-elsewhere
//                  a console sink that calls exit(7), reached by a line of a host thread while the
//                  load is at the gate; the gate opens once an end waits
//   load-at-exit   asks for a load in an exit handler that runs after the library's; 4 when it starts
//   load-after-return
//                  asks for a load in an exit handler that runs as main returns, before the
//                  library's; 4 when it starts
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ExitHold.h"
#include "services/corner/CornerInferenceEngine.h"
#include "tests/corner/RuntimeGate.h"
#include "tests/support/HangBound.h"

namespace {

using dobrelant::foundation::ExitHold;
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

void waitUntil(bool (*condition)()) {
  while (!condition()) std::this_thread::sleep_for(1ms);
}

// The gate of the runtime stand-in, which the library opens in place of the runtime.
struct Gate {
  void (*awaitArrival)() = nullptr;
  void (*open)() = nullptr;
};

Gate gate;
std::string phase;

bool atAGate() { return phase.starts_with("before-") || phase.starts_with("after-"); }

void openTheGateOnce(bool (*condition)()) {
  if (gate.open == nullptr) return;
  std::thread([condition] {
    waitUntil(condition);
    gate.open();
  }).detach();
}

bool anEndWaits() { return ExitHold::endsWaiting() > 0; }
bool noLoadInFlight() { return CornerInferenceEngine::loadsInFlight() == 0; }

// Brings the load asked for just now to the phase, and has the gate opened once the end waits.
void reachThePhase() {
  if (phase == "done") waitUntil(noLoadInFlight);
  if (gate.awaitArrival == nullptr) return;
  gate.awaitArrival();
  openTheGateOnce(anEndWaits);
}

// The host's first exit handler, so its last: every hold must have gone by then.
void expectNoHoldAtTheEnd() {
  std::atexit([] { _exit(ExitHold::count() == 0 ? 0 : 4); });
}

int returnFromMain() {
  expectNoHoldAtTheEnd();
  loadInBackground();
  reachThePhase();
  return 0;
}

int exitElsewhere() {
  expectNoHoldAtTheEnd();
  loadInBackground();
  reachThePhase();
  std::thread([] { std::exit(0); }).detach();
  waitForTheEnd();
  return 1;
}

// Stops the first read of a bitmap's pixels until opened: the pages are made unreadable, and the
// thread that touches them first waits in the fault's handler, then makes them readable again.
namespace pixelGate {

std::uintptr_t first = 0, last = 0;  // the pages closed
int pipeEnds[2];
std::atomic<bool> arrived{false}, passed{false};

void onFault(int, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at < first || at >= last) {
    signal(SIGSEGV, SIG_DFL);  // a fault of its own: the instruction faults again, and is fatal
    return;
  }
  arrived = true;
  char byte = 0;
  while (read(pipeEnds[0], &byte, 1) < 0 && errno == EINTR) {
  }
  mprotect(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE);
  passed = true;
}

void close(dobrelant::graphics::Bitmap& bitmap) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bitmap.pixels.data());
  first = (begin + page - 1) / page * page;
  last = (begin + bitmap.pixels.size()) / page * page;
  if (pipe(pipeEnds) != 0 || last <= first) std::_Exit(2);
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, nullptr);
  if (mprotect(reinterpret_cast<void*>(first), last - first, PROT_NONE) != 0) std::_Exit(2);
}

void open() {
  if (write(pipeEnds[1], "o", 1) != 1) std::_Exit(2);
}

}  // namespace pixelGate

std::atomic<int> detectingThreads{0};

// One detection that stops at its first read of the image, and an end of the process once it has.
int detectStoppedInItsInput() {
  std::atexit([] { _exit(pixelGate::arrived && !pixelGate::passed ? 6 : 0); });
  loadInBackground();
  waitUntil(noLoadInFlight);
  auto photo = std::make_shared<dobrelant::graphics::Bitmap>(640, 480);
  std::fill(photo->pixels.begin(), photo->pixels.end(), std::uint8_t{128});
  pixelGate::close(*photo);
  const dobrelant::graphics::Image image(photo);
  dobrelant::dispatch::Queue::global().async([image] { engine().detectCorners(image); });
  waitUntil([] { return pixelGate::arrived.load(); });
  std::thread([] {
    waitUntil(anEndWaits);
    pixelGate::open();
  }).detach();
  return 0;
}

int detect() {
  if (phase == "reading-image") return detectStoppedInItsInput();
  engine().loadModel(nullptr);
  auto photo = std::make_shared<dobrelant::graphics::Bitmap>(640, 480);
  const dobrelant::graphics::Image image(photo);
  constexpr int kThreads = 4;
  for (int i = 0; i < kThreads; ++i) {
    dobrelant::dispatch::Queue::global().async([image] {
      engine().detectCorners(image);
      ++detectingThreads;
      for (;;) engine().detectCorners(image);
    });
  }
  if (phase == "running") waitUntil([] { return detectingThreads == kThreads; });
  reachThePhase();
  return 0;
}

// The child's status, or 3 when it has not ended by far.
int forkAtThePhase() {
  loadInBackground();
  reachThePhase();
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

int returnHoldingTheSinksLock() {
  dobrelant::foundation::setConsoleSink([](std::string_view) { std::lock_guard hold(hostLock); });
  hostLock.lock();
  loadInBackground();
  reachThePhase();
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

int returnWithAnExitingSink() {
  thread_local NoteOfTheExit note;
  (void)note;
  dobrelant::foundation::setConsoleSink([](std::string_view) {
    if (exitBegan) _exit(5);
    std::exit(0);
  });
  loadInBackground();
  reachThePhase();
  return 0;
}

int exitFromTheSinkOnAHostThread() {
  dobrelant::foundation::setConsoleSink([](std::string_view) { std::exit(7); });
  loadInBackground();
  reachThePhase();
  std::thread([] { dobrelant::foundation::consoleLine("A line of the host's"); }).detach();
  waitForTheEnd();
  return 1;
}

int loadAtExit() {
  // Registered before the wait, so it runs once the process is ending.
  std::atexit([] {
    loadInBackground();
    _exit(CornerInferenceEngine::loadsInFlight() == 0 ? 0 : 4);
  });
  ExitHold::waitBeforeEarlierExitHandlers();
  std::exit(3);
}

int loadAfterReturn() {
  loadInBackground();
  waitUntil(noLoadInFlight);
  // Registered after every wait that the first load placed, so it runs first as main returns.
  std::atexit([] {
    const int before = CornerInferenceEngine::loadsInFlight();
    loadInBackground();
    _exit(CornerInferenceEngine::loadsInFlight() == before ? 0 : 4);
  });
  return 0;
}

// The library opens the stand-in in place of the runtime, with or without a gate.
void useTheStandIn() {
  setenv("DOBRELANT_ONNXRUNTIME", DOBRELANT_RUNTIME_GATE, 1);
  setenv("DOBRELANT_TEST_REAL_ONNXRUNTIME", DOBRELANT_REAL_ONNXRUNTIME, 1);
  setenv("DOBRELANT_TEST_RUNTIME_GATE", phase.c_str(), 1);
  if (!atAGate()) return;
  void* library = dlopen(DOBRELANT_RUNTIME_GATE, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) std::_Exit(2);
  gate.awaitArrival = reinterpret_cast<void (*)()>(dlsym(library, "runtimeGateAwaitArrival"));
  gate.open = reinterpret_cast<void (*)()>(dlsym(library, "runtimeGateOpen"));
  if (gate.awaitArrival == nullptr || gate.open == nullptr) std::_Exit(2);
}

}  // namespace

// The host ends with threads still at work, whose memory (and the runtime objects the process's end
// no longer releases) a leak checker at exit would count as lost.
// The pixel gate handles the faults of its own pages itself.
extern "C" const char* __asan_default_options() { return "leak_check_at_exit=0:handle_segv=0"; }

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string way = argv[1];
  phase = argv[2];
  // Every way here ends while work is held, and tells an exit that waited for it from one that gave
  // up: on a starved core the held work outlasts the library's few seconds, so the exit waits as
  // long as a test waits for anything.
  ExitHold::setLongestWait(dobrelant::testing::hangBound());
  useTheStandIn();
  if (way == "return") return returnFromMain();
  if (way == "exit-elsewhere") return exitElsewhere();
  if (way == "detect") return detect();
  if (way == "detect-exit") std::exit(detect());
  if (way == "fork") return forkAtThePhase();
  if (way == "locking-sink") return returnHoldingTheSinksLock();
  if (way == "exiting-sink") return exitFromTheSink();
  if (way == "exiting-sink-at-return") return returnWithAnExitingSink();
  if (way == "exiting-sink-elsewhere") return exitFromTheSinkOnAHostThread();
  if (way == "load-at-exit") return loadAtExit();
  if (way == "load-after-return") return loadAfterReturn();
  return 2;
}
