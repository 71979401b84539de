#include "platform/foundation/Console.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/ConsoleSink.h"
#include "platform/foundation/ExitHold.h"
#include "platform/foundation/HeldConsoleLines.h"

namespace dobrelant::foundation {
namespace {

struct Route {
  bool toStandardOutput = true;
  ConsoleSink sink;  // used when not to standard output; empty: silenced
};

std::mutex& routeLock() {
  static std::mutex lock;
  return lock;
}

// Replaced whole, so a line in flight keeps the route it started with. Never destroyed: other
// threads may still print while the process's static objects are destroyed.
std::shared_ptr<const Route>& currentRoute() {
  static auto* const route = new std::shared_ptr<const Route>(std::make_shared<Route>());
  return *route;
}

void useRoute(Route route) {
  auto next = std::make_shared<const Route>(std::move(route));
  std::lock_guard guard(routeLock());
  currentRoute() = std::move(next);
}

void writeToStandardOutput(std::string_view text) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The lines this thread holds back, while a HeldConsoleLines lives on it.
thread_local std::vector<std::string>* heldLines = nullptr;

}  // namespace

HeldConsoleLines::HeldConsoleLines() : outer_(heldLines) { heldLines = &lines_; }

HeldConsoleLines::~HeldConsoleLines() {
  heldLines = outer_;
  for (const std::string& line : lines_) consoleLine(line);
}

void consoleLine(std::string_view text) {
  if (heldLines != nullptr) {
    heldLines->emplace_back(text);
    return;
  }
  std::shared_ptr<const Route> route;
  {
    std::lock_guard guard(routeLock());
    route = currentRoute();
  }
  if (route->toStandardOutput) {
    writeToStandardOutput(text);
  } else if (route->sink) {
    // The sink is the host's code, which may end the process: an exit waits for a line it is
    // given, and once the process may be ending it gets none, as it would end the process twice.
    const ExitHold call = ExitHold::forHostCall();
    if (call) route->sink(text);
  }
}

void setConsoleSink(ConsoleSink sink) { useRoute(Route{false, std::move(sink)}); }

void resetConsoleSink() { useRoute(Route{}); }

}  // namespace dobrelant::foundation

extern "C" void Dobrelant_SetConsoleSink(DobrelantConsoleSink sink, void* context) {
  using dobrelant::foundation::setConsoleSink;
  if (sink == nullptr) {
    setConsoleSink({});
    return;
  }
  setConsoleSink([sink, context](std::string_view line) {
    const std::string terminated(line);
    sink(terminated.c_str(), context);
  });
}

extern "C" void Dobrelant_ResetConsoleSink(void) { dobrelant::foundation::resetConsoleSink(); }
