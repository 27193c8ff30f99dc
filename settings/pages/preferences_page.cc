/*
 * Makes rows whose getter and setter call back into the page, which finds the row's key and goes
 * to the preferences file with it. The identifier is the only tie between a row and its key, so a
 * row whose identifier is not among the keys given to the constructor shows nothing and stores
 * nothing. Choices and slider limits come from the key table, not from the page.
 */
#include "settings/pages/preferences_page.h"

#include <type_traits>
#include <variant>

#include "platform/preferences/specifier.h"
#include "preferences_file/keys.h"

namespace settings {

using preferences::CellType;
using preferences::Specifier;
using preferences::SpecifierRef;
using preferences::Value;

std::optional<Value> uiDefaultOf(std::string_view key) {
  const preferences_file::Key* k = preferences_file::findKey(key);
  // A key can have a built-in value that the pages still must not show, so the flag is tested
  // before the value is looked at.
  if (!k || k->pageShowsNothing) return std::nullopt;
  return std::visit(
      [](const auto& builtIn) -> std::optional<Value> {
        using T = std::decay_t<decltype(builtIn)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return Value(static_cast<int>(builtIn));  // numberWithInt:
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          return Value(std::string(builtIn));
        } else {
          return Value(builtIn);
        }
      },
      k->builtIn);
}

// Fits only rows named like their key. A row with another identifier needs its ValueKey written
// out.
ValueKey keyRow(std::string_view key) { return {std::string(key), std::string(key), uiDefaultOf(key)}; }

PreferencesPage::PreferencesPage(SettingsBundle& bundle, std::string title, std::vector<ValueKey> keys,
                         std::vector<std::string_view> notifications)
    : bundle_(bundle), title_(std::move(title)), keys_(std::move(keys)), notifications_(std::move(notifications)) {}

PreferencesPage::~PreferencesPage() = default;

const std::vector<SpecifierRef>& PreferencesPage::specifiers() {
  if (!_specifiers.empty()) return _specifiers;
  setTitle(title_);
  std::vector<SpecifierRef> made = makeRows();
  // The cache is still empty at this point, so an override of rowsMade that called specifiers()
  // would start the build again without end.
  rowsMade();
  _specifiers = std::move(made);
  return _specifiers;
}

const ValueKey* PreferencesPage::keyFor(const Specifier& row) const {
  if (!row.identifier()) return nullptr;
  for (const ValueKey& k : keys_) {
    if (k.identifier == *row.identifier()) return &k;
  }
  return nullptr;
}

std::optional<Value> PreferencesPage::getValueForSpecifier(Specifier& row) {
  const ValueKey* k = keyFor(row);
  if (!k) return std::nullopt;
  // Read for every value, so a change made elsewhere shows the next time the row asks. Until
  // blurStrengthLumiroll is stored its row gets 5, and after 12.5 is written it gets 12.5.
  if (const auto file = bundle_.readPreferences()) {
    if (auto it = file->find(k->key); it != file->end()) return it->second;
  }
  return k->uiDefault;
}

void PreferencesPage::setValueForSpecifier(const Value& value, Specifier& row) {
  // A failed write returns before the posts, so the tweak is not told to reload a value that was
  // not stored. A row without a key skips the write but still posts.
  if (const ValueKey* k = keyFor(row); k && !bundle_.writePreference(k->key, value)) return;
  for (std::string_view name : notifications_) bundle_.post(name);
}

SpecifierRef PreferencesPage::valueRow(std::optional<std::string> label, std::string identifier, CellType cell) {
  std::optional<std::string> detail;
  if (cell == CellType::LinkList) detail = "PSListItemsController";
  // Both callbacks capture the page, so a row must not be read or set once its page is gone.
  SpecifierRef row = Specifier::preferenceSpecifierNamed(
      std::move(label), this, [this](const Value& v, Specifier& s) { setValueForSpecifier(v, s); },
      [this](Specifier& s) { return getValueForSpecifier(s); }, std::move(detail), cell, std::nullopt);
  row->setIdentifier(std::move(identifier));
  row->setProperty("enabled", Value(true));
  return row;
}

SpecifierRef PreferencesPage::listRow(std::string label, std::string identifier) {
  // Looked up first because the next line moves the identifier away.
  const preferences_file::Key* key = preferences_file::findKey(identifier);
  SpecifierRef row = valueRow(std::move(label), std::move(identifier), CellType::LinkList);
  // A key missing from the table gives a row without choices, not an error.
  if (key) rows::setEntries(*row, rows::choiceEntries(key->choices));
  return row;
}

SpecifierRef PreferencesPage::textFieldRow(std::string identifier, std::string placeholder) {
  // Made apart from valueRow because the placeholder needs the text field kind of specifier. The
  // binding is the same.
  auto row = preferences::TextFieldSpecifier::preferenceSpecifierNamed(
      std::nullopt, this, [this](const Value& v, Specifier& s) { setValueForSpecifier(v, s); },
      [this](Specifier& s) { return getValueForSpecifier(s); }, std::nullopt, CellType::EditText, std::nullopt);
  row->setIdentifier(std::move(identifier));
  row->setProperty("enabled", Value(true));
  row->setPlaceholder(std::move(placeholder));
  return row;
}

SpecifierRef PreferencesPage::sliderRow(std::string identifier, bool showValue) {
  const preferences_file::Key* key = preferences_file::findKey(identifier);
  SpecifierRef row = valueRow(std::nullopt, std::move(identifier), CellType::Slider);
  if (key && key->range) {
    // The limits are cut to whole numbers, while the value itself may be fractional, such as 12.5.
    // A key without a range sets no limits.
    row->setProperty("min", Value(static_cast<int>(key->range->min)));
    row->setProperty("max", Value(static_cast<int>(key->range->max)));
  }
  row->setProperty("showValue", Value(showValue));
  return row;
}

}  // namespace settings
