// `lumiroll desktop restore`: the user's own desktop settings, saved before Lumiroll first changed
// them, put back.
#pragma once

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <filesystem>

#include "platform/foundation/log.h"

namespace desktop {

struct RestoreResult {
  int restored = 0;  // settings put back
  int failed = 0;    // settings that could not be, each said in the log and kept for another try
};

// Puts back every saved setting of the device root; the saved file is removed once all are back.
// Each value put back is read back; one that did not hold is kept, with its reason in the log.
// `session` may be null (then Plasma's desktops cannot be restored); `gsettings` null for GSettings'
// own default backend.
RestoreResult restoreDesktop(const std::filesystem::path& root, GDBusConnection* session, GSettingsBackend* gsettings,
                             foundation::Log& log);

}  // namespace desktop
