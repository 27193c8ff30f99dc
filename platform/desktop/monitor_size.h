// The size of the user's monitor, from the compositor over D-Bus.
#pragma once

#include <gio/gio.h>

#include <optional>

#include "platform/imaging/image.h"

namespace desktop {

// The current mode of the primary monitor (else of the first one that has a current mode), from
// Mutter's org.gnome.Mutter.DisplayConfig GetCurrentState; none when no such compositor answers.
std::optional<imaging::Size> compositorMonitorSize(GDBusConnection* session);

}  // namespace desktop
