// The settings bundle's process-wide state: the services the Settings app handed it and the bundle's
// own settings. Made once by the bundle's load function; tests make their own. Every page and cell
// reaches the preferences file and the Darwin notifications through it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/plist.h"
#include "platform/foundation/plist_file_cache.h"
#include "platform/preferences/bundle_environment.h"
#include "settings/pages/contact_links.h"

namespace settings {

class SettingsBundle {
 public:
  explicit SettingsBundle(preferences::BundleEnvironment& env, ContactLinks contact = kContactLinks);

  preferences::BundleEnvironment& env() const { return env_; }
  const ContactLinks& contact() const { return contact_; }

  // The preferences file as it is now: none when it is missing, unreadable or not a dictionary. Read
  // again only when the file has changed, so the getters of one page refresh share one read.
  std::shared_ptr<const foundation::plist::Dictionary> readPreferences() const;
  // The merge-and-write of one key: every entry the file holds now, the key set, written atomically.
  // A failed write changes nothing on disk and is logged with its reason, and told to the
  // environment's write-failure sink; false then, and the caller posts no notification.
  [[nodiscard]] bool writePreference(std::string_view key, foundation::plist::Value value) const;
  // The same for a change made from what the file holds at the moment of writing, under the writers'
  // lock: `change` edits the stored dictionary (false: nothing to write). So a list another editor
  // changed since this page read it keeps that editor's change.
  [[nodiscard]] bool updatePreferences(const std::function<bool(foundation::plist::Dictionary&)>& change) const;
  // CFNotificationCenterPostNotification on the Darwin center: no object, no user information.
  void post(std::string_view notification) const;
  // A file of the bundle's folder, under the device root.
  std::filesystem::path bundleFile(std::string_view name) const;

 private:
  preferences::BundleEnvironment& env_;
  ContactLinks contact_;
  std::filesystem::path preferencesFile_;
  mutable foundation::plist::DictionaryFileCache preferences_;
};

}  // namespace settings
