/*
 * Gives pages their access to the preferences file, the notifications and the bundle's folder.
 * Reads go through a cache of the parsed file, while writes go to the file itself and then drop
 * the cached copy. Both write methods end in updatePreferences(), so failures are logged and
 * reported in one place.
 */
#include "settings/pages/settings_bundle.h"

#include <string>

#include "platform/foundation/device_root.h"
#include "preferences_file/keys.h"

namespace settings {

// Members are initialised in the order the class declares them, so preferencesFile_ has to stay
// declared before preferences_, which is built from it.
SettingsBundle::SettingsBundle(preferences::BundleEnvironment& env, ContactLinks contact)
    : env_(env), contact_(std::move(contact)), preferencesFile_(env.root.resolve(preferences_file::kPath)),
      preferences_(preferencesFile_, &env.log) {}

std::shared_ptr<const foundation::plist::Dictionary> SettingsBundle::readPreferences() const {
  return preferences_.read();
}

bool SettingsBundle::writePreference(std::string_view key, foundation::plist::Value value) const {
  // Returns true even if the key already held this value, so an equal value is written again.
  return updatePreferences([&](foundation::plist::Dictionary& file) {
    file.insert_or_assign(std::string(key), std::move(value));
    return true;
  });
}

bool SettingsBundle::updatePreferences(const std::function<bool(foundation::plist::Dictionary&)>& change) const {
  const auto outcome = foundation::plist::updateFile(preferencesFile_, change);
  // Done before the outcome is looked at, so the next read goes back to the file after a failed
  // write as well.
  preferences_.forget();
  if (!outcome) {
    env_.log.log("[Lumiroll Settings] " + outcome.failure());
    // The sink is optional; without one the log line above is the only trace of the reason.
    if (env_.writeFailures) env_.writeFailures->writeFailed(outcome.failure());
  }
  return static_cast<bool>(outcome);
}

void SettingsBundle::post(std::string_view notification) const { env_.darwin.post(std::string(notification)); }

std::filesystem::path SettingsBundle::bundleFile(std::string_view name) const {
  return env_.root.resolve(std::string(preferences_file::kSettingsBundleFolder) + std::string(name));
}

}  // namespace settings
