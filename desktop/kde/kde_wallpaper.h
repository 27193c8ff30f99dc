// KDE Plasma. Background: a script through org.kde.PlasmaShell evaluateScript that shows each
// screen's desktop (containment) its own image with the org.kde.image plugin, "scaled and cropped"
// (FillMode 2), its PreviewImage "null" (the plugin shows a preview image over the image; with
// none, whoever sets the image next is seen); the monitors are the screens the shell's desktops are
// on, as its scripting reports their geometry. Lock screen: the screen locker's
// [Greeter][Wallpaper][org.kde.image][General] Image and PreviewImage in kscreenlockerrc, which the
// greeter reads when it starts, on each lock. Each write is read back (the picture each desktop
// shows, as its plugin picks it; the file).
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/original_values.h"
#include "desktop/kde/kwin_scales.h"

namespace desktop {

inline constexpr const char* kPlasmaShellName = "org.kde.plasmashell";

// The script that shows each desktop the image its id maps to (desktops not in the map `otherUri`);
// every text is quoted as a JavaScript string, so no file name changes what the script does.
std::string plasmaShowScript(const std::map<std::string, std::string>& uriByDesktop, const std::string& otherUri);
// The script that prints every desktop's id, screen and its geometry, wallpaper plugin, image, preview
// image and fill mode as one JSON array.
std::string plasmaReadScript();

class KdeWallpaper final : public DesktopWallpaper {
 public:
  // `screenLockerConfig`: the kscreenlockerrc file. None, with the reason in `why`, without a session
  // bus; the shell itself is reached at each write, so one that starts after the host is found.
  static std::unique_ptr<KdeWallpaper> open(OriginalValues& originals, GDBusConnection* session,
                                            std::filesystem::path screenLockerConfig, std::string* why);

  std::string_view name() const override { return "KDE Plasma"; }
  MonitorLayout monitors() override;
  bool spansOnePicture() const override { return false; }
  bool showsLockScreenPicture(std::string*) override { return true; }
  bool readsLockPictureAsItLocks() const override { return true; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;
  // Heard as the shell writes its configuration (plasma-org.kde.plasma.desktop-appletsrc, beside
  // kscreenlockerrc), which it does after any change of a desktop's wallpaper, whoever made it.
  void watchBackground(GMainContext* context, std::function<void()> changed) override;
  // The picture each screen's desktop shows, as its plugin picks it; a desktop of another plugin (a
  // colour, a slideshow) by the plugin's name.
  std::vector<std::string> shownBackground() override;
  DesktopOutcome keepBackgroundAsUsersOwn(const std::function<bool(const std::string&)>& ours) override;
  ~KdeWallpaper() override;

 private:
  KdeWallpaper(OriginalValues& originals, GDBusConnection* session, std::filesystem::path screenLockerConfig);
  DesktopOutcome rememberDesktops();

  GFileMonitor* shellConfigMonitor_ = nullptr;
  std::function<void()> shellConfigChanged_;

  OriginalValues& originals_;
  GRef<GDBusConnection> session_;
  std::filesystem::path screenLockerConfig_;
};

// The screens the Plasma shell's desktops are on, as its scripting gives their geometry, screen 0
// (the primary) first, each with its pixels at KWin's scale; empty when no shell answers.
MonitorLayout plasmaMonitors(GDBusConnection* session);
// The script that prints each desktop's id, screen and the screen's geometry as one JSON array.
std::string plasmaScreensScript();
// The layout plasmaScreensScript's output names, at `scales` (kwin_scales.h): desktops on a screen
// only, by screen, the primary first; empty for output that is no such array.
MonitorLayout plasmaLayout(const std::string& printed, const ScreenScales& scales);

// Runs a script in the Plasma shell; its printed output, or none with the reason in `why`.
std::optional<std::string> evaluatePlasmaScript(GDBusConnection* session, const std::string& script,
                                                std::string* why);

// The same without waiting: `done` runs on the thread-default context; plasmaScriptFinish gives the
// printed output, or none when the shell did not answer.
void askPlasmaScript(GDBusConnection* session, const std::string& script, GCancellable* cancellable,
                     GAsyncReadyCallback done, gpointer data);
std::optional<std::string> plasmaScriptFinish(GDBusConnection* session, GAsyncResult* result);

// Puts back the recorded "plasma" values (the desktops' plugins, images, preview images and fill
// modes) in one script, and reads them back; a value the user never had goes back to the plugin's
// default ("null" for the preview image, 2 for the fill mode), which the desktop shows as unset.
bool restorePlasmaDesktops(const std::vector<OriginalValue>& originals, GDBusConnection* session, std::string* why);
// Puts back one recorded "kconfig" entry (removing it when the user had none).
bool restoreKconfigEntry(const OriginalValue& original, std::string* why);

}  // namespace desktop
