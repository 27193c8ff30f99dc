// UINavigationController: a stack of view controllers, the top one shown.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/view_controller.h"

namespace uikit {

class NavigationController {
 public:
  NavigationController() = default;
  ~NavigationController();
  NavigationController(const NavigationController&) = delete;
  NavigationController& operator=(const NavigationController&) = delete;

  // pushViewController:animated: loads the controller's view if needed, puts it on top, and tells it
  // that it will appear.
  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // popViewControllerAnimated: takes the top controller off, unless it is the only one, and tells the
  // uncovered one that it will appear. Returns the controller taken off (none when nothing was), so
  // a caller running inside it keeps it alive until it returns.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);

  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  std::shared_ptr<ViewController> topViewControllerRef() const { return stack_.empty() ? nullptr : stack_.back(); }
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }

 private:
  std::vector<std::shared_ptr<ViewController>> stack_;
  // The last controller popped stays alive until the next change of the stack: a page that pops
  // itself from its own action is still running when the pop returns.
  std::shared_ptr<ViewController> leaving_;
};

}  // namespace uikit
