/*
 * Keeps the stack and each controller's raw back pointer in step: set on push, cleared on pop.
 */
#include "platform/uikit/navigation_controller.h"

namespace uikit {

NavigationController::~NavigationController() {
  // Controllers are shared and may outlive this object, so their back pointers must not dangle.
  for (auto& c : stack_) c->navigationController_ = nullptr;
  if (leaving_) leaving_->navigationController_ = nullptr;
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  leaving_.reset();
  controller->navigationController_ = this;
  // The back pointer is set first, so the controller can already reach its stack while its view
  // loads.
  controller->loadViewIfNeeded();
  stack_.push_back(controller);
  controller->viewWillAppear(animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // The root controller is never popped.
  if (stack_.size() < 2) return nullptr;
  std::shared_ptr<ViewController> top = std::move(stack_.back());
  stack_.pop_back();
  top->navigationController_ = nullptr;
  leaving_ = top;
  // Holding a reference keeps this controller alive even if viewWillAppear changes the stack.
  std::shared_ptr<ViewController> uncovered = stack_.back();
  uncovered->viewWillAppear(animated);
  return top;
}

}  // namespace uikit
