#include "platform/uikit/view_controller.h"

namespace uikit {

ViewController::~ViewController() = default;

void ViewController::loadView() {
  if (!view_) view_ = std::make_shared<View>();
}

void ViewController::viewWillAppear(bool) {}

void ViewController::loadViewIfNeeded() {
  if (view_) return;
  loadView();
  if (!view_) view_ = std::make_shared<View>();  // a subclass that forgot the superclass
}

}  // namespace uikit
