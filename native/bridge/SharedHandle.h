#pragma once
#include <memory>

#include "native/imagehelper/ImageHelper.h"

namespace dobrelant::native {

// The settings object that every IImageHelper shares. It is owned here rather than by a bridge so
// that constructing a new bridge on one thread cannot end the object that a message on another
// thread is using: each message holds the current handle until it returns.
class SharedHandle {
 public:
  SharedHandle() : handle_(ImageHelper_Init()) {}
  ~SharedHandle() { ImageHelper_UInit(handle_); }
  SharedHandle(const SharedHandle&) = delete;
  SharedHandle& operator=(const SharedHandle&) = delete;
  ImageHelperHandle get() const { return handle_; }

  // The current shared object (null before the first bridge), held for the length of one message.
  static std::shared_ptr<SharedHandle> current();
  static void replace(std::shared_ptr<SharedHandle> fresh);

 private:
  ImageHelperHandle handle_;
};

// Runs one flat function on the current shared object.
template <typename Function, typename... Args>
auto onSharedHandle(Function function, Args... args) {
  const auto shared = SharedHandle::current();
  return function(shared ? shared->get() : nullptr, args...);
}

}  // namespace dobrelant::native
