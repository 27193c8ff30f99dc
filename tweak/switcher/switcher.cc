#include "tweak/switcher/switcher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preferences_file/keys.h"
#include "tweak/switcher/apply_photo.h"

namespace tweak {
namespace {

constexpr const char* kLibraryErrorFormat = "\n\n [Lumiroll] Following error occured: %@";
constexpr const char* kNoReadablePhotoFormat = " [Lumiroll] The album %@ has no photo that can be read; nothing switched";
constexpr std::int32_t kHomeScreen = preferences_file::valueOf(preferences_file::ScreenCode::Home);
constexpr std::int32_t kLockScreen = preferences_file::valueOf(preferences_file::ScreenCode::Lock);

// As the state report names the switchers.
std::string_view modeName(SwitcherMode mode) { return mode == SwitcherMode::Lumiroll ? "lumiroll" : "tempovue"; }

// Exact, case-sensitive; a missing name on either side never matches.
bool sameName(const std::optional<std::string>& group, const std::optional<std::string>& album) {
  return group && album && *group == *album;
}

}  // namespace

Switcher::Switcher(springboard::Environment& env, const ModeSettings& settings, SwitcherMode mode,
                   ControllerOrigins& origins)
    : env_(env),
      settings_(settings),
      mode_(mode),
      origins_(origins),
      // The worker holds its own share of the write ahead: it may still run while the process ends.
      prepared_([ahead = env.wallpaperWriteAhead](const photos::Asset& asset, const PreparedKey& key,
                                                  std::int32_t screenCode) {
        imaging::ImageRef image = wallpaperImage(asset, key.screen, key.blur, nullptr, nullptr);
        // Its file too, so the switch that takes it only renames: a failure here only loses the head
        // start, the switch writes it whole and says what fails then.
        if (image && ahead) (void)ahead->write(screenCode, image);
        return image;
      }) {}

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
  homePlaced_ = lockPlaced_ = false;
  prepared_.drop();
}

void Switcher::placeAt(std::optional<std::int32_t> home, std::optional<std::int32_t> lock) {
  if (home) homeIndex_ = *home < 0 ? 0 : *home;
  if (lock) lockIndex_ = *lock < 0 ? 0 : *lock;
  if (home) homePlaced_ = *home >= 0;
  if (lock) lockPlaced_ = *lock >= 0;
  prepared_.drop();
}

void Switcher::walk(bool home, bool lock, std::int32_t lockScreenCode) {
  if (!library_) return;
  // The walk keeps only which picks to make and the screen code; names and indices are read when the
  // callbacks run, so overlapping walks each start from what the previous pick left.
  library_->enumerateGroups(
      photos::kAllGroupTypes,
      [this, home, lock, lockScreenCode](const photos::Group* group, bool&) {
        const std::optional<std::string> name = group ? group->name() : std::nullopt;
        if (home && sameName(name, settings_.homeAlbum)) pick(*group, homeIndex_, homePlaced_, kHomeScreen);
        if (lock && sameName(name, settings_.lockAlbum)) pick(*group, lockIndex_, lockPlaced_, lockScreenCode);
      },
      [this](const photos::Error& error) {
        env_.log.log(foundation::formatObjects(kLibraryErrorFormat, {error.description}));
      });
}

springboard::SwitchedPhoto Switcher::switched(const std::string& album, std::int64_t at, std::int64_t count,
                                              std::int32_t screenCode) const {
  return {modeName(mode_), screenCode, settings_.shuffle, album, at, count};
}

Switcher::Attempt Switcher::applyAt(const photos::Group& group, const std::string& album, std::int64_t at,
                                    std::int64_t count, std::int32_t screenCode) {
  const PhotoApplier applier{env_, settings_, mode_, origins_, &loggedUnreadable_, &prepared_, album, at};
  Attempt attempt = Attempt::Missing;
  group.enumerateAssetsAt(at, [&](const photos::Asset* asset, std::int64_t, bool& stop) {
    stop = true;
    if (!asset) return;
    // Found unreadable before (and logged then), the file unchanged since: it would fail alike.
    if (asset->knownUnreadable()) {
      attempt = Attempt::Unreadable;
      return;
    }
    if (env_.switchFollower) env_.switchFollower->applying(switched(album, at, count, screenCode));
    switch (applyPhoto(applier, *asset, screenCode)) {
      case Applied::Saved: attempt = Attempt::Applied; break;
      case Applied::Unreadable: attempt = Attempt::Unreadable; break;
      case Applied::NotSaved: attempt = Attempt::NotSaved; break;
    }
  });
  return attempt;
}

std::int32_t Switcher::indexAfter(const std::string& album, std::int64_t applied, std::int64_t count,
                                  std::int32_t screenCode) {
  if (settings_.shuffle && env_.switchFollower) {
    const std::optional<std::int64_t> next =
        env_.switchFollower->nextShuffled(switched(album, applied, count, screenCode));
    if (next && *next >= 0 && *next < count) return static_cast<std::int32_t>(*next);
  }
  if (settings_.shuffle) return static_cast<std::int32_t>(env_.random.uniform(static_cast<std::uint32_t>(count)));
  return applied + 1 == count ? 0 : static_cast<std::int32_t>(applied + 1);
}

void Switcher::pick(const photos::Group& group, std::int32_t& index, bool& placed, std::int32_t screenCode) {
  const std::int64_t count = group.numberOfAssets();
  if (count <= 0) return;  // what the scan left out it has logged
  const std::string album = group.name().value_or("");
  // An album that lost photos would leave the index past its end and the screen frozen on its last
  // wallpaper: start again at the first photo.
  if (index < 0 || index >= count) {
    index = 0;
    placed = false;
  }
  // The device starts a shuffled screen at the first photo; a following host may deal the start.
  if (!placed && settings_.shuffle && env_.switchFollower) {
    const std::optional<std::int64_t> start = env_.switchFollower->nextShuffled(switched(album, -1, count, screenCode));
    if (start && *start >= 0 && *start < count) index = static_cast<std::int32_t>(*start);
  }
  placed = true;
  // The photos tried in turn, each at most once, each reached directly: from the index on in album
  // order, or (shuffle) drawn among those not tried yet. Nothing is walked twice, so an album of
  // unreadable files costs one pass.
  std::vector<std::int32_t> untried;  // shuffle, after a photo that cannot be read
  std::int64_t at = index;
  for (std::int64_t tries = 0; tries < count; ++tries) {
    const Attempt attempt = applyAt(group, album, at, count, screenCode);
    // A wallpaper whose file could not be written has been said (log, event, the command's error);
    // the order goes on as after any pick, so both screens' indices keep moving together.
    if (attempt == Attempt::Applied || attempt == Attempt::NotSaved) {
      index = indexAfter(album, at, count, screenCode);
      if (attempt == Attempt::Applied) albumsUnreadable_.erase(album);
      prepareNext(group, album, index, screenCode);
      return;
    }
    if (tries + 1 == count) break;
    if (!settings_.shuffle) {
      at = at + 1 == count ? 0 : at + 1;
      continue;
    }
    if (untried.empty()) {
      // Every photo but the one just tried, drawn from without repeats (the drawn one swapped out).
      untried.reserve(static_cast<std::size_t>(count - 1));
      for (std::int64_t i = 0; i < count; ++i) {
        if (i != at) untried.push_back(static_cast<std::int32_t>(i));
      }
    }
    const std::size_t left = static_cast<std::size_t>(count - 1 - tries);
    const std::size_t drawn = env_.random.uniform(static_cast<std::uint32_t>(left));
    at = untried[drawn];
    untried[drawn] = untried[left - 1];
  }
  if (albumsUnreadable_.insert(album).second) {
    env_.log.log(foundation::formatObjects(kNoReadablePhotoFormat, {album}));
  }
}

void Switcher::prepareNext(const photos::Group& group, const std::string& album, std::int32_t index,
                           std::int32_t screenCode) {
  // The next switch of this screen takes the photo at `index` (drawn already under shuffle): make its
  // image now, with the blur as the settings are now. If anything differs by then, it goes unused.
  group.enumerateAssets([&](const photos::Asset* asset, std::int64_t at, bool& stop) {
    if (!asset || at != static_cast<std::int64_t>(index)) return;
    stop = true;
    std::shared_ptr<const photos::Asset> copy = asset->detached();
    std::optional<PreparedKey> key = preparedKeyFor(*asset, album, at, env_.screen, blurFor(settings_, screenCode));
    if (copy && key) prepared_.prepare(screenCode, std::move(*key), std::move(copy));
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
