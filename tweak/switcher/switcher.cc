#include "tweak/switcher/switcher.h"

#include <optional>
#include <string>

#include "preferences_file/keys.h"
#include "tweak/switcher/apply_photo.h"

namespace tweak {
namespace {

constexpr const char* kLibraryErrorFormat = "\n\n [Lumiroll] Following error occured: %@";
constexpr std::int32_t kHomeScreen = preferences_file::valueOf(preferences_file::ScreenCode::Home);
constexpr std::int32_t kLockScreen = preferences_file::valueOf(preferences_file::ScreenCode::Lock);

// Exact, case-sensitive; a missing name on either side never matches.
bool sameName(const std::optional<std::string>& group, const std::optional<std::string>& album) {
  return group && album && *group == *album;
}

}  // namespace

Switcher::Switcher(springboard::Environment& env, const ModeSettings& settings, SwitcherMode mode,
                   ControllerOrigins& origins)
    : env_(env), settings_(settings), mode_(mode), origins_(origins) {}

void Switcher::createHandle() {
  if (ready_) return;
  ready_ = true;
  library_ = env_.photoLibraries.makeLibrary();
}

void Switcher::switchBothWallpapers() { walk(true, true, kLockScreen); }
void Switcher::switchHomeScreenWallpaper() { walk(true, false, kLockScreen); }
void Switcher::switchLockScreenWallpaper(std::int32_t screenCode) { walk(false, true, screenCode); }

void Switcher::resetIndices() {
  homeIndex_ = 0;
  lockIndex_ = 0;
}

void Switcher::walk(bool home, bool lock, std::int32_t lockScreenCode) {
  if (!library_) return;
  // The walk keeps only which picks to make and the screen code; names and indices are read when the
  // callbacks run, so overlapping walks each start from what the previous pick left.
  library_->enumerateGroups(
      photos::kAllGroupTypes,
      [this, home, lock, lockScreenCode](const photos::Group* group, bool&) {
        const std::optional<std::string> name = group ? group->name() : std::nullopt;
        if (home && sameName(name, settings_.homeAlbum)) pick(*group, homeIndex_, kHomeScreen);
        if (lock && sameName(name, settings_.lockAlbum)) pick(*group, lockIndex_, lockScreenCode);
      },
      [this](const photos::Error& error) {
        env_.log.log(foundation::formatObjects(kLibraryErrorFormat, {error.description}));
      });
}

void Switcher::pick(const photos::Group& group, std::int32_t& index, std::int32_t screenCode) {
  // An album that lost photos would leave the index past its end and the screen frozen on its last
  // wallpaper: start again at the first photo.
  if (const std::int64_t count = group.numberOfAssets(); count > 0 && (index < 0 || index >= count)) index = 0;

  const PhotoApplier applier{env_, settings_, mode_, origins_};
  group.enumerateAssets([&](const photos::Asset* asset, std::int64_t at, bool& stop) {
    if (!asset || at != static_cast<std::int64_t>(index)) return;
    applyPhoto(applier, *asset, screenCode);
    const std::int64_t n = group.numberOfAssets();
    std::int32_t next;
    if (settings_.shuffle) {
      next = static_cast<std::int32_t>(env_.random.uniform(static_cast<std::uint32_t>(n)));
    } else {
      next = index + 1;
      if (next == n) next = 0;
    }
    index = next;
    stop = true;
  });
}

void dispatchWallpaperMode(Switcher& switcher, std::int32_t wallpaperMode) {
  using preferences_file::WallpaperMode;
  switch (static_cast<WallpaperMode>(wallpaperMode)) {
    case WallpaperMode::LockAndHome:
      switcher.switchBothWallpapers();
      break;
    case WallpaperMode::HomeOnly:
      switcher.switchHomeScreenWallpaper();
      break;
    default:
      // Lock screen only, and any value the pages never store, which the platform then refuses as a
      // screen code.
      switcher.switchLockScreenWallpaper(wallpaperMode);
      break;
  }
}

}  // namespace tweak
