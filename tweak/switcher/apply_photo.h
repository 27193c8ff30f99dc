// Applying one photo as the wallpaper of one screen.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/photos/library.h"
#include "platform/springboard/environment.h"
#include "tweak/runtime/snapshots.h"
#include "tweak/switcher/mode.h"
#include "tweak/switcher/motion.h"

namespace tweak {

// What applyPhoto works with: the process's services and the applying mode's settings.
struct PhotoApplier {
  springboard::Environment& env;
  const ModeSettings& settings;
  SwitcherMode mode;
  ControllerOrigins& origins;
  // The files whose skip was logged already: each is logged once. None: log every skip.
  std::set<std::string>* loggedUnreadable = nullptr;
};

// The asset's full-screen image, blurred when the mode's blur settings say so for `screenCode`
// (strength brought into 0 to 40), saved through a new PLStaticWallpaperImageViewController for that
// screen, then released. While it saves, the controller counts as the applier's mode for perspective
// zoom. A photo that cannot be read applies nothing, logs one line naming its file and gives false.
bool applyPhoto(const PhotoApplier& applier, const photos::Asset& asset, std::int32_t screenCode);

}  // namespace tweak
