#include "desktop/lxqt/lxqt_wallpaper.h"

#include <chrono>
#include <thread>

#include "desktop/common/bus_names.h"
#include "desktop/common/desktop_files.h"
#include "desktop/common/randr_monitors.h"
#include "desktop/lxqt/pcmanfm_settings.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

constexpr const char* kGroup = "Desktop";
constexpr const char* kWallpaperKey = "Wallpaper";
constexpr const char* kModeKey = "WallpaperMode";

// Asks the running desktop to show `file` ("" for none); its reason when it cannot be reached.
DesktopOutcome callSetWallpaper(GDBusConnection* session, const std::string& file) {
  if (nameOwner(session, kPcmanfmName).empty()) return "pcmanfm-qt's desktop is not running (no " + std::string(kPcmanfmName) + ")";
  GError* error = nullptr;
  // "stretch": the picture is the virtual desktop's size, so stretched over it each monitor shows its own
  // part at its own pixels (pcmanfm-qt 1.2 takes "zoom" through this call only once another mode has).
  GVariant* reply = g_dbus_connection_call_sync(session, kPcmanfmName, "/Application", "org.pcmanfm.Application",
                                                "setWallpaper", g_variant_new("(ss)", file.c_str(), "stretch"), nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
  if (!reply) {
    std::string why = "pcmanfm-qt did not take the wallpaper: " + std::string(error ? error->message : "no reply");
    if (error) g_error_free(error);
    return why;
  }
  g_variant_unref(reply);
  return std::nullopt;
}

// pcmanfm-qt writes its settings as it takes the call; a moment's grace for the file to land.
bool waitForEntry(const fs::path& file, const std::optional<std::string>& want) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    bool readable = true;
    if (iniEntry(readConfigFile(file, &readable), kGroup, kWallpaperKey) == want) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The wallpaper of the profile's system-wide settings (in the XDG data folders), which pcmanfm-qt
// shows where the user's file names none.
std::optional<std::string> systemWallpaper(const fs::path& userFile) {
  const std::string profile = userFile.parent_path().filename().string();
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
    const fs::path system = fs::path(*dir) / "pcmanfm-qt" / profile / "settings.conf";
    bool readable = true;
    std::error_code ec;
    if (!fs::exists(system, ec)) continue;
    return iniEntry(readConfigFile(system, &readable), kGroup, kWallpaperKey);
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<LxqtWallpaper> LxqtWallpaper::open(OriginalValues& originals, GDBusConnection* session,
                                                   fs::path settings, std::string* why) {
  if (!session) {
    if (why) *why = "there is no session bus to reach pcmanfm-qt";
    return nullptr;
  }
  return std::unique_ptr<LxqtWallpaper>(new LxqtWallpaper(originals, session, std::move(settings)));
}

MonitorLayout LxqtWallpaper::monitors() { return randrMonitors(); }

bool LxqtWallpaper::showsLockScreenPicture(std::string* why) {
  if (why) {
    *why = "LXQt's locker (xscreensaver or light-locker) cannot show Lumiroll's photo on its lock screen; the "
           "lock-screen wallpaper stays in the device's files";
  }
  return false;
}

DesktopOutcome LxqtWallpaper::showBackground(const MonitorLayout&, const std::vector<fs::path>& files) {
  if (files.empty()) return "no wallpaper file";
  const std::string file = files.front().string();
  bool readable = true;
  const std::string text = readConfigFile(settings_, &readable);
  if (!readable) return "cannot read " + settings_.string() + "; the background is left unchanged";
  const std::string where = settings_.string();
  for (const char* key : {kWallpaperKey, kModeKey}) {
    if (!originals_.remember({kPcmanfmStore, where, key, iniEntry(text, kGroup, key)})) {
      return "cannot save the desktop's wallpaper in " + originals_.file().string() + "; it is left unchanged";
    }
  }
  if (auto failed = callSetWallpaper(session_.get(), file)) return failed;
  if (!waitForEntry(settings_, file)) return settings_.string() + " does not name the new wallpaper";
  if (iniEntry(readConfigFile(settings_, &readable), kGroup, kModeKey) == "color") {
    return "pcmanfm-qt shows a colour, not the wallpaper (WallpaperMode=color)";
  }
  return std::nullopt;
}

DesktopOutcome LxqtWallpaper::showLockScreen(const fs::path&) { return "LXQt's lock screen shows no picture of ours"; }

bool restorePcmanfmSetting(const OriginalValue& original, GDBusConnection* session, std::string* why) {
  const fs::path file = original.where;
  // The saved values name the one file this desktop writes; nothing else is restored through them.
  if (file.filename() != "settings.conf" || file.parent_path().parent_path().filename() != "pcmanfm-qt" ||
      !file.is_absolute() || (original.key != kWallpaperKey && original.key != kModeKey)) {
    if (why) *why = "the saved entry names '" + original.where + "' " + original.key + ", not pcmanfm-qt's wallpaper";
    return false;
  }
  // What the desktop shows, and what it will write out again from memory: the user's picture, or
  // for none of their own the system's default that pcmanfm-qt starts with (it takes no empty one).
  const std::optional<std::string> shown = original.value ? original.value : systemWallpaper(file);
  if (original.key == kWallpaperKey && shown && !shown->empty() && session &&
      !nameOwner(session, kPcmanfmName).empty()) {
    if (auto failed = callSetWallpaper(session, *shown)) {
      if (why) *why = *failed;
      return false;
    }
    waitForEntry(file, *shown);
  }
  bool readable = true;
  const std::string text = readConfigFile(file, &readable);
  if (!readable) {
    if (why) *why = "cannot read " + file.string();
    return false;
  }
  if (!replaceConfigFile(file, withIniEntry(text, kGroup, original.key, original.value), why)) return false;
  if (iniEntry(readConfigFile(file, &readable), kGroup, original.key) != original.value) {
    if (why) *why = file.string() + " did not take its " + original.key + " back";
    return false;
  }
  return true;
}

}  // namespace desktop
