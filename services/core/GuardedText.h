#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::services {

// A text setting that several threads read and write (failure reports come from worker threads);
// the last writer wins.
class GuardedText {
 public:
  GuardedText() = default;
  explicit GuardedText(std::string_view text) : text_(text) {}

  std::string get() const {
    std::lock_guard guard(lock_);
    return text_;
  }
  void set(std::string_view text) {
    std::lock_guard guard(lock_);
    text_.assign(text);
  }
  // Stores the text only while none is stored; answers the text stored afterwards.
  std::string setIfEmpty(std::string_view text) {
    std::lock_guard guard(lock_);
    if (text_.empty()) text_.assign(text);
    return text_;
  }

 private:
  mutable std::mutex lock_;
  std::string text_;
};

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END
