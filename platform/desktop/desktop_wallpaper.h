// A desktop that shows the wallpapers: the home screen's as the desktop background, the lock screen's
// on its lock screen. The wallpaper store keeps writing the device's own files; a desktop wallpaper
// then shows a copy of them.
//
// Main thread only. A desktop never throws and never stops the host: what it cannot do it logs.
#pragma once

#include <filesystem>
#include <string_view>

namespace desktop {

enum class Screen { Home, Lock };

class DesktopWallpaper {
 public:
  virtual ~DesktopWallpaper() = default;
  // "files", "GNOME" or "KDE Plasma", for log lines.
  virtual std::string_view name() const = 0;
  // Shows `file` (an absolute path to an image that stays in place) on that screen. Before its first
  // change of a user's setting, the desktop records the setting's value for `lumiroll desktop restore`.
  virtual void show(Screen screen, const std::filesystem::path& file) = 0;
};

// The device's files only: the desktop is left as it is.
class FilesOnlyWallpaper final : public DesktopWallpaper {
 public:
  std::string_view name() const override { return "files"; }
  void show(Screen, const std::filesystem::path&) override {}
};

}  // namespace desktop
