// What the GNOME Shell on the session bus says of itself.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The ShellVersion of org.gnome.Shell ("3.38.4", "43.9"); none when no shell answers within five seconds.
std::optional<std::string> gnomeShellVersion(GDBusConnection* session);

// GNOME Shell 3.36 and later draw the lock screen from the desktop background, blurred, and ignore
// the screensaver's picture. False for a version that cannot be read.
bool shellDrawsLockFromBackground(std::string_view version);

}  // namespace desktop
