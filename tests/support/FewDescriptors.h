#pragma once
#include <sys/resource.h>

#include <vector>

namespace dobrelant::testing {

// Leaves the process exactly `left` free file descriptors while the object lives: the limit is
// lowered and the rest taken up, so opening a file fails as it does when a process runs out.
// The count is exact only until the code under test opens or closes descriptors itself.
class FewDescriptors {
 public:
  explicit FewDescriptors(int left);
  ~FewDescriptors();
  FewDescriptors(const FewDescriptors&) = delete;
  FewDescriptors& operator=(const FewDescriptors&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

}  // namespace dobrelant::testing
