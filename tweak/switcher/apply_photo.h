// Applying one photo as the wallpaper of one screen.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/photos/library.h"
#include "platform/springboard/environment.h"
#include "tweak/runtime/snapshots.h"
#include "tweak/switcher/mode.h"
#include "tweak/switcher/motion.h"
#include "tweak/switcher/prepared_photos.h"

namespace tweak {

// What applyPhoto works with: the process's services and the applying mode's settings; and, when the
// switcher prepares photos ahead, where they wait and where the asset was found (its album's name
// and its index there), which a prepared image must match.
struct PhotoApplier {
  springboard::Environment& env;
  const ModeSettings& settings;
  SwitcherMode mode;
  ControllerOrigins& origins;
  // The files whose skip was logged already: each is logged once. None: log every skip.
  std::set<std::string>* loggedUnreadable = nullptr;
  // The images prepared ahead, and which photo of which album this one is; none: nothing prepared.
  PreparedPhotos* prepared = nullptr;
  std::string album;
  std::int64_t index = -1;
};

// The blur a photo for `screenCode` gets under these settings: none, or the strength brought into
// 0 to 40.
std::optional<std::int32_t> blurFor(const ModeSettings& settings, std::int32_t screenCode);

// What a prepared image of this asset must match to stand in for the work of applyPhoto; none when
// the asset cannot say what its content is.
std::optional<PreparedKey> preparedKeyFor(const photos::Asset& asset, const std::string& album, std::int64_t index,
                                          imaging::Size screen, std::optional<std::int32_t> blur);

// The image applyPhoto makes of the asset: full-screen, then blurred when `blur` says so. None when the
// photo cannot be read (`why` says why) or the blur gives nothing.
imaging::ImageRef wallpaperImage(const photos::Asset& asset, imaging::Size screen, std::optional<std::int32_t> blur,
                                 std::string* why, bool* unreadable);

// The asset's full-screen image, blurred when the mode's blur settings say so for `screenCode`
// (strength brought into 0 to 40), saved through a new PLStaticWallpaperImageViewController for that
// screen, then released. While it saves, the controller counts as the applier's mode for perspective
// zoom. A photo that cannot be read applies nothing and logs one line naming its file. An image the
// switcher prepared ahead for exactly this photo, screen and blur is used instead of making it again.
enum class Applied {
  Saved,
  Unreadable,  // the photo could not be read
  NotSaved,    // the platform could not write the wallpaper (it has said why); the old one stays
};
Applied applyPhoto(const PhotoApplier& applier, const photos::Asset& asset, std::int32_t screenCode);

}  // namespace tweak
