/*
 * Builds the paths of the user's folders and of the files kept under a device root. The first four
 * functions ask GLib for the user's directories; the rest only append to the root they are given.
 * Nothing here creates a folder or checks that one exists.
 */
#include "desktop/common/xdg_places.h"

#include <glib.h>

namespace desktop {
namespace fs = std::filesystem;

fs::path defaultDeviceRoot() { return fs::path(g_get_user_data_dir()) / "lumiroll" / "device"; }

fs::path defaultPhotosFolder() {
  // GLib answers null when no pictures folder is configured, hence the test before the pointer
  // becomes a path.
  if (const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) return pictures;
  return fs::path(g_get_home_dir()) / "Pictures";
}

fs::path screenLockerConfigFile() { return fs::path(g_get_user_config_dir()) / "kscreenlockerrc"; }
fs::path pcmanfmSettingsFile() {
  return fs::path(g_get_user_config_dir()) / "pcmanfm-qt" / "lxqt" / "settings.conf";
}

fs::path appliedWallpapersFolder(const fs::path& root) { return root / "desktop" / "wallpapers"; }

fs::path originalSettingsFile(const fs::path& root) { return root / "desktop" / "original-settings.json"; }
fs::path monitorPicksFile(const fs::path& root) { return root / "desktop" / "monitor-picks.json"; }
fs::path screenPlacesFile(const fs::path& root) { return root / "desktop" / "screen-places.json"; }
fs::path shuffleDecksFile(const fs::path& root) { return root / "desktop" / "shuffle-decks.json"; }
fs::path pausedNoteFile(const fs::path& root) { return root / "desktop" / "paused.json"; }

}  // namespace desktop
