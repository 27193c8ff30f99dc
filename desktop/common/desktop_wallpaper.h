// A desktop that shows the wallpapers: the home screen's as the desktop background, the lock screen's
// on its lock screen. The wallpaper store keeps writing the device's own files; a desktop wallpaper
// then shows copies made for its monitors.
//
// Main thread only. A desktop never throws and never stops the host: each write is read back, and
// one that did not hold comes back as its reason.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/common/monitor_layout.h"

namespace desktop {

enum class Screen { Home, Lock };

// None: the write held (read back as written); else why not.
using DesktopOutcome = std::optional<std::string>;

class DesktopWallpaper {
 public:
  virtual ~DesktopWallpaper() = default;
  // "GNOME" or "KDE Plasma", for log lines.
  virtual std::string_view name() const = 0;
  // The monitors as the desktop lays them out now, primary first; empty when it does not say.
  virtual MonitorLayout monitors() = 0;
  // Whether the desktop takes one picture spanning every monitor (else one picture per monitor).
  virtual bool spansOnePicture() const = 0;
  // Whether its lock screen shows a picture of its own (GNOME Shell 3.36 and later draw theirs from
  // the desktop background); `why` says so when not.
  virtual bool showsLockScreenPicture(std::string* why) = 0;
  // Whether the lock screen reads its picture as it locks (Plasma's greeter starts then): a picture
  // written after a lock shows at the next one.
  virtual bool readsLockPictureAsItLocks() const = 0;
  // Shows the background: one file per monitor of `layout`, or one file spanning them all. Each file
  // is an absolute path to an image that stays in place. Before its first change of a user's setting,
  // the desktop records the setting's value for `lumiroll desktop restore`.
  virtual DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) = 0;
  virtual DesktopOutcome showLockScreen(const std::filesystem::path& file) = 0;

  // Someone else's pick: a desktop that can tell calls `changed` on `context` (the host's main loop)
  // whenever its background may have changed, whoever changed it (Lumiroll's own writes included),
  // for as long as it lives. One that cannot tell never calls it.
  virtual void watchBackground(GMainContext* context, std::function<void()> changed) {
    (void)context;
    (void)changed;
  }
  // The pictures the background shows now (file URIs, or what the desktop names them by); empty when
  // it does not say.
  virtual std::vector<std::string> shownBackground() { return {}; }
  // Takes the background's pictures as they are now as the user's own, the values restore gives back;
  // a picture `ours` claims (Lumiroll's copy, still on another key) and the other settings (the fit,
  // which Lumiroll set) keep the user's values from before.
  virtual DesktopOutcome keepBackgroundAsUsersOwn(const std::function<bool(const std::string&)>& ours) {
    (void)ours;
    return std::nullopt;
  }
};

}  // namespace desktop
