#include "platform/uikit/control.h"

namespace uikit {

Control::~Control() = default;

void Control::addTarget(Action action, ControlEvents events) {
  if (action && events) targets_.push_back({std::move(action), events});
}

void Control::sendActionsForControlEvents(ControlEvents events) {
  // A copy: an action may add targets while the events are sent.
  const std::vector<Target> targets = targets_;
  for (const Target& t : targets) {
    if (t.events & events) t.action();
  }
}

}  // namespace uikit
