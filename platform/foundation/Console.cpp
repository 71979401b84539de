#include "platform/foundation/Console.h"

#include <cxxabi.h>

#include <cstdio>
#include <deque>
#include <exception>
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

struct SinkLine {
  std::shared_ptr<const Route> route;  // the route the line was printed to
  std::string text;
};

// The lines on their way to a host's sink. One thread at a time hands them over, in the order they
// were printed; a thread that prints meanwhile leaves its line here and goes on. No thread ever
// waits for a sink call of another: a sink may wait for a thread that prints, and may end the
// process, never to return.
struct SinkDelivery {
  std::mutex lock;
  std::deque<SinkLine> waiting;  // guarded by lock
  bool underWay = false;         // guarded by lock: a thread is handing the lines over
};

// Never destroyed: lines may be printed while the process's static objects are destroyed.
SinkDelivery& sinkDelivery() {
  static auto* const delivery = new SinkDelivery;
  return *delivery;
}

void reportThrowingSink(const char* what) {
  std::fprintf(stderr, "The console sink threw an exception; its line was dropped: %s\n", what);
}

// Calls the sink with one line; an exception from it is dropped and reported. False once the
// process is ending: a sink may end the process itself, and a second exit at once would run the
// exit handlers twice.
bool handToTheSink(const SinkLine& line) {
  const ExitHold call = ExitHold::forHostCall();
  if (!call) return false;
  try {
    line.route->sink(line.text);
  } catch (const abi::__forced_unwind&) {
    throw;  // the thread is being cancelled: it must go on unwinding
  } catch (const std::exception& failure) {
    reportThrowingSink(failure.what());
  } catch (...) {
    reportThrowingSink("not a standard exception");
  }
  return true;
}

// Hands over the waiting lines until there are none left, on the thread that found no delivery
// under way. The queue is found empty and the delivery ends in one step, so a line queued meanwhile
// is never left behind. Should the thread be cancelled inside the sink, the next thread that
// prints takes the delivery over.
void deliverWaitingLines(SinkDelivery& delivery) {
  // The sink may end the process on this thread: its end then waits for the runtime's set-up
  // under way elsewhere before any exit handler runs.
  ExitHold::waitWhenThisThreadEnds();
  std::unique_lock guard(delivery.lock);
  while (!delivery.waiting.empty()) {
    const SinkLine line = std::move(delivery.waiting.front());
    delivery.waiting.pop_front();
    guard.unlock();
    bool handed = false;
    try {
      handed = handToTheSink(line);
    } catch (...) {
      guard.lock();
      delivery.underWay = false;
      throw;
    }
    guard.lock();
    if (!handed) delivery.waiting.clear();
  }
  delivery.underWay = false;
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
    return;
  }
  if (!route->sink) return;
  SinkDelivery& delivery = sinkDelivery();
  {
    std::lock_guard guard(delivery.lock);
    delivery.waiting.push_back({std::move(route), std::string(text)});
    if (delivery.underWay) return;  // the thread that hands lines over hands this one over too
    delivery.underWay = true;
  }
  deliverWaitingLines(delivery);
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
