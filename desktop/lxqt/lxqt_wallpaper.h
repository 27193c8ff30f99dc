// LXQt. Background: pcmanfm-qt's desktop ("pcmanfm-qt --desktop --profile=lxqt"), one picture for
// every screen, set through its own D-Bus interface (org.pcmanfm.Application.setWallpaper on
// org.pcmanfm.PCManFM, what "pcmanfm-qt --set-wallpaper" calls) and read back from what it writes at
// once into $XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf ([Desktop] Wallpaper=). pcmanfm-qt 1.2
// has no spanning mode, but its desktop is one window over the screens' whole virtual desktop: a
// picture of the layout's size, stretched over it, shows each monitor its own part. (The mode it
// then records in the file is not always the one the call gave.) The monitors are the X server's
// (RandR). Its lockers (xscreensaver, light-locker) draw their own lock screen: no lock-screen picture.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/original_values.h"

namespace desktop {

inline constexpr const char* kPcmanfmStore = "pcmanfm-qt";
inline constexpr const char* kPcmanfmName = "org.pcmanfm.PCManFM";

class LxqtWallpaper final : public DesktopWallpaper {
 public:
  // None, with the reason in `why`, without a session bus.
  static std::unique_ptr<LxqtWallpaper> open(OriginalValues& originals, GDBusConnection* session,
                                             std::filesystem::path settings, std::string* why);

  std::string_view name() const override { return "LXQt"; }
  MonitorLayout monitors() override;
  bool spansOnePicture() const override { return true; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  LxqtWallpaper(OriginalValues& originals, GDBusConnection* session, std::filesystem::path settings)
      : originals_(originals), session_(G_DBUS_CONNECTION(g_object_ref(session))), settings_(std::move(settings)) {}

  OriginalValues& originals_;
  GRef<GDBusConnection> session_;
  std::filesystem::path settings_;
};

// Puts back one recorded settings.conf entry: the wallpaper through the running desktop first (it
// keeps its settings in memory and writes them all out; for none of the user's own, the system
// default it starts with), then the entry's own line in the file as it was (removed when the user
// had none), read back. pcmanfm-qt writes its settings out from memory again as it quits, so a mode
// it holds other than the user's comes back into the file then.
bool restorePcmanfmSetting(const OriginalValue& original, GDBusConnection* session, std::string* why);

}  // namespace desktop
