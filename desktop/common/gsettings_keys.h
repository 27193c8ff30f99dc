// The GSettings keys a desktop keeps its pictures in (GNOME, Cinnamon, MATE, Budgie): each change
// recorded for restore first, synced, and read back afresh; a recorded value put back the same way.
#pragma once

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/desktop_files.h"  // fileUri, for the values these backends write
#include "desktop/common/original_values.h"

namespace desktop {

// Why GSettings cannot store a change that reaches the desktop here, or none when it can: its
// default backend keeps values in memory only (no dconf), or dconf has no session bus to write
// through. `backend` null: GSettings' own default.
std::optional<std::string> gsettingsUnreachable(GSettingsBackend* backend, bool sessionBus);

bool gsettingsSchemaInstalled(const char* schema);

// Why a backend that writes `schema` cannot show anything here: the schema is not installed, or
// GSettings cannot store a change (gsettingsUnreachable); none when it can.
std::optional<std::string> gsettingsUnusable(const char* schema, GSettingsBackend* backend, bool sessionBus);


class GSettingsKeys {
 public:
  // `backend`: GSettings' own default when null (tests hand in a keyfile backend).
  GSettingsKeys(OriginalValues& originals, GSettingsBackend* backend);

  using KeyValues = std::vector<std::pair<const char*, std::string>>;
  // Records the user's values, sets the string keys (those the schema has), syncs and reads them
  // back. A schema that is not installed is a failure.
  DesktopOutcome write(const char* schema, const KeyValues& values);
  // A string key read afresh; none when the schema or key is not there.
  std::optional<std::string> read(const char* schema, const char* key) const;
  // Calls `changed` on `context` whenever one of `keys` of `schema` changes, whoever changes it, for
  // as long as this object lives.
  void watch(const char* schema, std::vector<std::string> keys, GMainContext* context, std::function<void()> changed);
  // The keys' values as they are now kept as the user's own for restore (only those recorded
  // before: a key Lumiroll never changed needs none). Failure when the file cannot be written.
  // A key whose value `ours` claims is passed over.
  DesktopOutcome keepAsUsersOwn(const char* schema, const std::vector<const char*>& keys,
                                const std::function<bool(const std::string&)>& ours);

  ~GSettingsKeys();
  GSettingsKeys(const GSettingsKeys&) = delete;
  GSettingsKeys& operator=(const GSettingsKeys&) = delete;

 private:
  struct Watch {
    GRef<GSettings> settings;
    std::vector<std::string> keys;
    std::function<void()> changed;
    gulong handler = 0;
  };
  // The settings of an installed schema; null when it is not installed.
  GSettings* settings(const char* schema);

  OriginalValues& originals_;
  GRef<GSettingsBackend> backend_;
  std::map<std::string, GRef<GSettings>> settings_;
  std::vector<std::unique_ptr<Watch>> watches_;
};

// Puts one recorded GSettings value back (a value the user had not set is reset to the schema's
// default) and reads it back afresh. False, with the reason in `why`, when the schema or key is
// unknown, the value unreadable, or the value read back is not the one put.
bool restoreGSetting(const OriginalValue& original, GSettingsBackend* backend, std::string* why);

}  // namespace desktop
