// KDE Plasma. Home screen: a script through org.kde.PlasmaShell evaluateScript that shows the image
// with the org.kde.image plugin on every desktop. Lock screen: the screen locker's
// [Greeter][Wallpaper][org.kde.image][General] Image entry in kscreenlockerrc, read on each lock.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_wallpaper.h"
#include "platform/desktop/gio_ref.h"
#include "platform/desktop/original_values.h"
#include "platform/foundation/log.h"

namespace desktop {

inline constexpr const char* kPlasmaShellName = "org.kde.plasmashell";

// The script that shows `imageUri` on every Plasma desktop; the text is quoted as a JavaScript string,
// so no file name changes what the script does.
std::string plasmaShowScript(const std::string& imageUri);
// The script that prints every desktop's wallpaper plugin and image as one JSON array.
std::string plasmaReadScript();

class KdeWallpaper final : public DesktopWallpaper {
 public:
  // `screenLockerConfig`: the kscreenlockerrc file. None, with the reason in `why`, when no Plasma
  // shell is on the session bus.
  static std::unique_ptr<KdeWallpaper> open(OriginalValues& originals, foundation::Log& log, GDBusConnection* session,
                                            std::filesystem::path screenLockerConfig, std::string* why);

  std::string_view name() const override { return "KDE Plasma"; }
  void show(Screen screen, const std::filesystem::path& file) override;

 private:
  KdeWallpaper(OriginalValues& originals, foundation::Log& log, GDBusConnection* session,
               std::filesystem::path screenLockerConfig);
  bool rememberDesktops();
  void showOnDesktops(const std::string& uri);
  void showOnLockScreen(const std::string& uri);

  OriginalValues& originals_;
  foundation::Log& log_;
  GRef<GDBusConnection> session_;
  std::filesystem::path screenLockerConfig_;
};

// Runs a script in the Plasma shell; its printed output, or none with the reason in `why`.
std::optional<std::string> evaluatePlasmaScript(GDBusConnection* session, const std::string& script,
                                                std::string* why);

// Puts back the recorded "plasma" values (the desktops' plugins and images) in one script.
bool restorePlasmaDesktops(const std::vector<OriginalValue>& originals, GDBusConnection* session, std::string* why);
// Puts back one recorded "kconfig" entry (removing it when the user had none).
bool restoreKconfigEntry(const OriginalValue& original, std::string* why);

}  // namespace desktop
