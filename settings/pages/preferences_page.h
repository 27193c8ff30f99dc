// A preferences page: a list page whose value rows are bound to preference keys. The row list is
// built once per page object; the getter reads the file anew for every value and shows the key's UI
// default when the file or the key is missing (never writing it); the setter merges the one key into
// the file and then, written or not, posts the page notification.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preferences/list_controller.h"
#include "settings/pages/row_recipes.h"
#include "settings/pages/settings_bundle.h"

namespace settings {

// One value row's binding: the row identifier, the key it reads and writes, its UI default.
struct ValueKey {
  std::string identifier;
  std::string key;
  std::optional<preferences::Value> uiDefault;
};

// The binding of a row whose identifier is the key, with the UI default of the key table (none where
// the pages show nothing).
ValueKey keyRow(std::string_view key);
// The UI default of a key: the tweak's built-in value, or none where the pages show nothing.
std::optional<preferences::Value> uiDefaultOf(std::string_view key);

class PreferencesPage : public preferences::ListController {
 public:
  // `keys` in the order of the page's value rows; `notifications` posted in this order.
  PreferencesPage(SettingsBundle& bundle, std::string title, std::vector<ValueKey> keys,
              std::vector<std::string_view> notifications);
  ~PreferencesPage() override;

  const std::vector<preferences::SpecifierRef>& specifiers() override;
  // getValueForSpecifier: the stored object unchanged, or the UI default; none for an unknown row.
  std::optional<preferences::Value> getValueForSpecifier(preferences::Specifier& row);
  // setValue:forSpecifier: stores the value as the row hands it, then posts the page notification.
  void setValueForSpecifier(const preferences::Value& value, preferences::Specifier& row);

  // A value row bound to this page's getter and setter: identifier set, "enabled" YES. A list row
  // gets the chooser as its detail.
  preferences::SpecifierRef valueRow(std::optional<std::string> label, std::string identifier,
                                     preferences::CellType cell);
  // A list row over the key `identifier`, its chooser holding the key's choices.
  preferences::SpecifierRef listRow(std::string label, std::string identifier);
  preferences::SpecifierRef textFieldRow(std::string identifier, std::string placeholder);
  // A slider over the key `identifier`, bounded by the key's range.
  preferences::SpecifierRef sliderRow(std::string identifier, bool showValue);

 protected:
  // The page's rows, in order; called on the first build only.
  virtual std::vector<preferences::SpecifierRef> makeRows() = 0;
  // Runs after the rows are made and before the list is stored (the album picker starts here).
  virtual void rowsMade() {}
  SettingsBundle& bundle() const { return bundle_; }

 private:
  const ValueKey* keyFor(const preferences::Specifier& row) const;
  SettingsBundle& bundle_;
  std::string title_;
  std::vector<ValueKey> keys_;
  std::vector<std::string_view> notifications_;
};

}  // namespace settings
