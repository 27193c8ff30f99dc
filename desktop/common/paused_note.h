// The note a desktop host leaves when the user picked a wallpaper of their own on the desktop: while
// it is there, Lumiroll leaves the desktop's background alone (the device's own wallpapers go on
// switching). It lives in the device folder, so a host started again stays paused, and
// `lumiroll desktop resume` (or a switch from the device view) removes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace desktop {

struct PausedNote {
  std::string desktop;  // "GNOME", "KDE Plasma", ...
  std::string why;      // what the user picked, for a person
  bool operator==(const PausedNote&) const = default;
};

// The note under the device root; none when there is none (or it cannot be read: not paused).
std::optional<PausedNote> readPausedNote(const std::filesystem::path& root);
// Writes it whole (replaceFile); false when it cannot be written.
bool writePausedNote(const std::filesystem::path& root, const PausedNote& note);
// Removes it; false when it was there and cannot be removed.
bool removePausedNote(const std::filesystem::path& root);

}  // namespace desktop
