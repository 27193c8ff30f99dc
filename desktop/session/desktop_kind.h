// Which desktop shows the wallpapers: the --desktop choice, and what "auto" finds.
#pragma once

#include <gio/gio.h>

#include <filesystem>

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

enum class DesktopKind { Files, Gnome, Kde, Cinnamon, Mate, Budgie, Xfce, Lxqt, Sway };
enum class DesktopChoice { Auto, Files, Gnome, Kde, Cinnamon, Mate, Budgie, Xfce, Lxqt, Sway };

// "auto", "files" or a desktop's name ("gnome", "cinnamon", ...); none for anything else.
std::optional<DesktopChoice> parseDesktopChoice(std::string_view text);
// Every name --desktop takes, "auto" first and "files" last, separated by `separator`.
std::string desktopChoiceNames(std::string_view separator);

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list: "ubuntu:GNOME", "KDE",
// "X-Cinnamon", "Budgie:GNOME"; the first entry a desktop claims decides), else the one whose own
// name is on the session bus, else files only.
// A compositor answering on `swaySocket` (SWAYSOCK) is sway, after the bus.
DesktopKind detectDesktop(std::string_view currentDesktop, GDBusConnection* session,
                          const std::filesystem::path& swaySocket = {});
// Why "auto" found files only: what was looked for, and where.
std::string noDesktopFound(std::string_view currentDesktop);

// "GNOME", "KDE Plasma", "Cinnamon", ... or "files".
std::string_view desktopKindName(DesktopKind kind);

}  // namespace desktop
