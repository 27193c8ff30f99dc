// Where a user's install keeps things when no folder is given, by the XDG base and user directories.
#pragma once

#include <filesystem>

namespace desktop {

// "$XDG_DATA_HOME/lumiroll/device" (~/.local/share/lumiroll/device).
std::filesystem::path defaultDeviceRoot();
// The XDG pictures folder (XDG_PICTURES_DIR of user-dirs.dirs), else ~/Pictures: its subfolders are
// the albums.
std::filesystem::path defaultPhotosFolder();
// "$XDG_CONFIG_HOME/kscreenlockerrc".
std::filesystem::path screenLockerConfigFile();
// "$XDG_CONFIG_HOME/pcmanfm-qt/lxqt/settings.conf" (the profile LXQt's session starts it with).
std::filesystem::path pcmanfmSettingsFile();

// Under a device root: the copies the desktop shows, and the user's own settings saved before the
// first change.
std::filesystem::path appliedWallpapersFolder(const std::filesystem::path& root);
std::filesystem::path originalSettingsFile(const std::filesystem::path& root);
// What each monitor showed last, so that a new host does not show it again at once.
std::filesystem::path monitorPicksFile(const std::filesystem::path& root);
// Each screen's album and next photo, so that a new host goes on where the last one left off.
std::filesystem::path screenPlacesFile(const std::filesystem::path& root);
// The shuffled albums' decks (shuffle_deck.h), so that a new host deals on from the same deck.
std::filesystem::path shuffleDecksFile(const std::filesystem::path& root);
// The note that the desktop's wallpaper is paused (the user picked their own), and why.
std::filesystem::path pausedNoteFile(const std::filesystem::path& root);

}  // namespace desktop
