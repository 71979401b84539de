#include "tests/support/FileEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>

namespace dobrelant::testing {

FileEvents::FileEvents(const std::filesystem::path& file, std::uint32_t kinds)
    : queue_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), kinds_(kinds) {
  if (queue_ >= 0) watch_ = ::inotify_add_watch(queue_, file.c_str(), kinds);
}

FileEvents::~FileEvents() {
  if (queue_ >= 0) ::close(queue_);
}

int FileEvents::count() const {
  if (watch_ < 0) return -1;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = ::read(queue_, events, sizeof events)) > 0;) {
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & kinds_) != 0) ++seen_;
      at += sizeof(inotify_event) + event->len;
    }
  }
  return seen_;
}

}  // namespace dobrelant::testing
