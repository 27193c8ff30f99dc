// UIControl: a view that sends actions to its targets when control events happen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/uikit/view.h"

namespace uikit {

// UIControlEvents bits.
using ControlEvents = std::uint32_t;
inline constexpr ControlEvents kControlEventValueChanged = 1u << 12;  // 4096

class Control : public View {
 public:
  using Action = std::function<void()>;
  explicit Control(Rect frame) : View(frame) {}
  ~Control() override;

  // addTarget:action:forControlEvents: the bound action runs for every event in the mask.
  void addTarget(Action action, ControlEvents events);
  // sendActionsForControlEvents: runs, in registration order, every action registered for one of them.
  void sendActionsForControlEvents(ControlEvents events);
  std::size_t targetCount() const { return targets_.size(); }

 private:
  struct Target {
    Action action;
    ControlEvents events;
  };
  std::vector<Target> targets_;
};

}  // namespace uikit
