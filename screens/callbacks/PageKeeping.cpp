#include "screens/callbacks/PageKeeping.h"

#include <utility>

namespace dobrelant::screens {
namespace {

// The report of the hand-over under way on this thread; hand-overs may nest, each with its own.
thread_local std::optional<std::string>* currentReport = nullptr;

}  // namespace

void reportPageNotKept(std::string reason) {
  if (currentReport) *currentReport = std::move(reason);
}

std::optional<std::string> pageNotKeptDuring(const std::function<void()>& handOver) {
  std::optional<std::string> report;
  struct Restore {
    std::optional<std::string>* outer;
    ~Restore() { currentReport = outer; }
  } restore{std::exchange(currentReport, &report)};
  handOver();
  return report;
}

}  // namespace dobrelant::screens
