// The wallpaper switcher of one mode: finds the chosen albums by name in the photo library, picks the
// photo at each screen's index (album order or random) and applies it.
//
// Main thread only. The operations start a walk and return; the walk's callbacks, later on the main
// run loop, apply the photos and move the indices.
#pragma once

#include <cstdint>
#include <memory>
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

class Switcher {
 public:
  // `settings` is the mode's snapshot, read when the walk's callbacks run; it, `env` and `origins`
  // must outlive the switcher and every walk it starts.
  Switcher(springboard::Environment& env, const ModeSettings& settings, SwitcherMode mode, ControllerOrigins& origins);
  Switcher(const Switcher&) = delete;
  Switcher& operator=(const Switcher&) = delete;

  // Set by the first createHandle, never cleared.
  bool ready() const { return ready_; }
  // The unlock replacements: if the ready flag is clear, set it, then make the photo library handle;
  // otherwise nothing. The handle lives as long as the switcher.
  void createHandle();

  // One group walk each; nothing without a handle. In every group named as the home album the home
  // screen (code 1) is picked, then in every group named as the lock album the lock screen (code 2).
  void switchBothWallpapers();
  void switchHomeScreenWallpaper();
  // The lock album and lock index, saved for `screenCode` as given.
  void switchLockScreenWallpaper(std::int32_t screenCode);

  std::int32_t homeIndex() const { return homeIndex_; }
  std::int32_t lockIndex() const { return lockIndex_; }
  // Both indices to 0 (the album-name rule of the reloads); what was prepared ahead is dropped.
  void resetIndices();
  // A host that keeps the place across its restarts puts it back before the first switch: each index
  // given (none: left as it is); what was prepared ahead is dropped. A negative index is refused as
  // the picks would refuse it: that screen starts over.
  void placeAt(std::optional<std::int32_t> home, std::optional<std::int32_t> lock);

  // The next photos, prepared ahead after each pick.
  const PreparedPhotos& prepared() const { return prepared_; }

 private:
  void walk(bool home, bool lock, std::int32_t lockScreenCode);
  // Applies the photo at `index`, or when it cannot be read the next one (album order) or another
  // drawn at random (shuffle), trying each photo of the album at most once and passing over those
  // the library knows to be unreadable; then moves `index` on from the photo applied. An album
  // without a readable photo switches nothing and says so once. A wallpaper file that cannot be
  // written (said by the store) moves `index` on all the same and tries no other photo.
  // `placed`: the index is one the order moved to or a host placed, not the start a reset left; a
  // shuffled screen at its start asks the following host where to start, when there is one.
  void pick(const photos::Group& group, std::int32_t& index, bool& placed, std::int32_t screenCode);
  enum class Attempt { Applied, Unreadable, NotSaved, Missing };
  Attempt applyAt(const photos::Group& group, const std::string& album, std::int64_t at, std::int64_t count,
                  std::int32_t screenCode);
  // The next index after the photo at `applied`: album order, or under shuffle drawn (by the host that
  // follows the switches when it has one, else at random).
  std::int32_t indexAfter(const std::string& album, std::int64_t applied, std::int64_t count, std::int32_t screenCode);
  springboard::SwitchedPhoto switched(const std::string& album, std::int64_t at, std::int64_t count,
                                      std::int32_t screenCode) const;
  void prepareNext(const photos::Group& group, const std::string& album, std::int32_t index, std::int32_t screenCode);

  springboard::Environment& env_;
  const ModeSettings& settings_;
  SwitcherMode mode_;
  ControllerOrigins& origins_;
  bool ready_ = false;
  std::unique_ptr<photos::Library> library_;
  std::int32_t homeIndex_ = 0;
  std::int32_t lockIndex_ = 0;
  bool homePlaced_ = false;
  bool lockPlaced_ = false;
  std::set<std::string> loggedUnreadable_;   // files whose skip was logged
  std::set<std::string> albumsUnreadable_;   // albums whose lack of a readable photo was logged
  PreparedPhotos prepared_;
};

// The wallpaper mode dispatch: 0 switchBothWallpapers, 1 switchHomeScreenWallpaper, any other value
// switchLockScreenWallpaper with that value as screen code.
void dispatchWallpaperMode(Switcher& switcher, std::int32_t wallpaperMode);

}  // namespace tweak
