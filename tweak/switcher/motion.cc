/*
 * Lets the mode that applied a controller, and no other, send its perspective zoom to the
 * provider, then passes the message down the chain of hooks.
 */
#include "tweak/switcher/motion.h"

#include <memory>

namespace tweak {

SwitcherMode ControllerOrigins::originOf(const objc::Object* controller) const {
  auto it = origins_.find(controller);
  return it == origins_.end() ? SwitcherMode::Lumiroll : it->second;
}

std::any motionReplacement(SwitcherMode mine, bool perspectiveZoom, const ControllerOrigins& origins,
                           objc::Runtime& runtime, objc::Object& controller, const objc::Args& args,
                           const objc::Imp& previous) {
  if (origins.originOf(&controller) == mine) {
    // Without a provider nothing is sent, but the previous implementation still runs.
    if (auto provider = objc::arg<std::shared_ptr<objc::Object>>(args, 0)) {
      runtime.send(provider->get(), "setMotionEnabled:", {perspectiveZoom});
    }
  }
  return previous(controller, args);
}

}  // namespace tweak
