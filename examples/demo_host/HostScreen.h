#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace demo {

// The host application's own screen: a title and a line that says what the demo is doing. The
// library's screens are presented over it.
class HostScreen : public dobrelant::ui::ViewController {
 public:
  void viewDidLoad() override;
  void setStatus(std::string text);

 private:
  std::shared_ptr<dobrelant::ui::Label> status_;
};

}  // namespace demo
