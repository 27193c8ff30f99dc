// Which desktop shows the wallpapers: the --desktop choice, and what "auto" finds.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string_view>

namespace desktop {

enum class DesktopKind { Files, Gnome, Kde };
enum class DesktopChoice { Auto, Gnome, Kde, Files };

// "auto", "gnome", "kde" or "files"; none for anything else.
std::optional<DesktopChoice> parseDesktopChoice(std::string_view text);

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list: "ubuntu:GNOME", "KDE",
// "X-Cinnamon"), else the shell found on the session bus, else files only.
DesktopKind detectDesktop(std::string_view currentDesktop, GDBusConnection* session);

std::string_view desktopKindName(DesktopKind kind);

}  // namespace desktop
