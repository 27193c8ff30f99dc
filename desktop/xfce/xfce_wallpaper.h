// Xfce. Background: xfdesktop's properties in the xfconf channel "xfce4-desktop", one picture per
// output: /backdrop/screen0/monitor<OUTPUT>/workspace<N>/last-image and image-style 5 ("zoomed"),
// for every workspace (xfwm4's /general/workspace_count), set over xfconf's D-Bus service and each
// read back. The monitors are the X server's RandR outputs, named as xfdesktop names them. Its
// lockers (xscreensaver, light-locker) draw their own lock screen: no lock-screen picture.
#pragma once

#include <memory>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/original_values.h"

namespace desktop {

inline constexpr const char* kXfconfStore = "xfconf";
inline constexpr const char* kXfceDesktopChannel = "xfce4-desktop";

class XfceWallpaper final : public DesktopWallpaper {
 public:
  // None, with the reason in `why`, without a session bus.
  static std::unique_ptr<XfceWallpaper> open(OriginalValues& originals, GDBusConnection* session, std::string* why);

  std::string_view name() const override { return "Xfce"; }
  MonitorLayout monitors() override;
  bool spansOnePicture() const override { return false; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  XfceWallpaper(OriginalValues& originals, GDBusConnection* session)
      : originals_(originals), session_(G_DBUS_CONNECTION(g_object_ref(session))) {}
  // The workspaces xfwm4 keeps (one when it does not say).
  int workspaces() const;

  OriginalValues& originals_;
  GRef<GDBusConnection> session_;
};

// Puts back one recorded xfconf property (removing it when the user had none) and reads it back.
bool restoreXfconfProperty(const OriginalValue& original, GDBusConnection* session, std::string* why);

}  // namespace desktop
