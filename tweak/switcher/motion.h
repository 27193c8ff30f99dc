// Perspective zoom: the two replacements of providerLegibilitySettingsChanged: on
// PLStaticWallpaperImageViewController, and which mode made each controller the tweak is saving.
#pragma once

#include <any>
#include <map>

#include "platform/objc/runtime.h"
#include "tweak/switcher/mode.h"

namespace tweak {

// Which mode applied each controller the tweak created and is saving; Lumiroll for any other.
class ControllerOrigins {
 public:
  void mark(const objc::Object* controller, SwitcherMode mode) { origins_[controller] = mode; }
  void forget(const objc::Object* controller) { origins_.erase(controller); }
  SwitcherMode originOf(const objc::Object* controller) const;

 private:
  std::map<const objc::Object*, SwitcherMode> origins_;
};

// One mode's replacement of providerLegibilitySettingsChanged:. Sends setMotionEnabled: with
// `perspectiveZoom` to the argument when the controller is of mode `mine` (the Lumiroll one also for
// controllers the tweak did not create), then calls `previous` with the same receiver and arguments
// and gives back its result. So each wallpaper follows the perspective zoom of the mode that applied
// it, whichever replacement runs last.
std::any motionReplacement(SwitcherMode mine, bool perspectiveZoom, const ControllerOrigins& origins,
                           objc::Runtime& runtime, objc::Object& controller, const objc::Args& args,
                           const objc::Imp& previous);

}  // namespace tweak
