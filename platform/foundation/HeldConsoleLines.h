#pragma once
#include <string>
#include <vector>

namespace dobrelant::foundation {

// Holds back the console lines that the calling thread prints while this object lives, and prints
// them, in order, when it goes. Work that must not call the host while it runs (a console sink is
// the host's code) still has its lines printed, only afterwards (to a host's sink only while the
// process is not ending, as any line; see ExitHold). Lives and goes on one thread.
class HeldConsoleLines {
 public:
  HeldConsoleLines();
  ~HeldConsoleLines();
  HeldConsoleLines(const HeldConsoleLines&) = delete;
  HeldConsoleLines& operator=(const HeldConsoleLines&) = delete;

 private:
  std::vector<std::string>* outer_;  // the lines an enclosing hold keeps, if any
  std::vector<std::string> lines_;
};

}  // namespace dobrelant::foundation
