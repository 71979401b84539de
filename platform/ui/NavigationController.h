#pragma once
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace dobrelant::ui {

// A stack of controllers of which the top one is shown.
class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // Takes the top controller off (never the last one); answers it, or null.
  std::shared_ptr<ViewController> popViewController(bool animated);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void show(const std::shared_ptr<ViewController>& controller);

  std::vector<std::shared_ptr<ViewController>> stack_;
};

}  // namespace dobrelant::ui
