/*
 * Connects a time wheel to one text entry of the preferences file. Construction reads the entry,
 * or falls back to the key table's built-in time, and puts it on the wheel; each later turn by the
 * user writes the time back and then announces the change. The start and end cells differ just in
 * their reuse identifier and key.
 */
#include "settings/cells/cycle_date_picker.h"

#include "preferences_file/keys.h"
#include "settings/cells/time_text.h"

namespace settings {

// The key must be in the key table with a text as its built-in value: the lookup result is
// dereferenced untested, and std::get throws for another type. key_ is declared before
// defaultTime_, so it is already set when the default is looked up.
CycleDatePicker::CycleDatePicker(SettingsBundle& bundle, const preferences::SpecifierRef& row,
                                 std::string reuseIdentifier, std::string key)
    : preferences::TableCell(uikit::TableViewCellStyle::Default, std::move(reuseIdentifier), row),
      bundle_(bundle),
      key_(std::move(key)),
      defaultTime_(std::get<std::string_view>(preferences_file::findKey(key_)->builtIn)) {
  const double width = bundle_.env().mainScreen.bounds().size.width;
  datePicker_ = std::make_shared<uikit::DatePicker>(uikit::makeRect(0, 0, width, 205.0), bundle_.env().mainLoop.now());
  datePicker_->setDatePickerMode(uikit::DatePickerMode::Time);
  // Replaces the current time given to the picker above, before the target is attached.
  datePicker_->setDate(getDateFromPreferences());
  // The picker is the cell's own and never outlives it as a target.
  datePicker_->addTarget([this] { saveDateToPreferences(); }, uikit::kControlEventValueChanged);
  addSubview(datePicker_);
}

CycleDatePicker::~CycleDatePicker() = default;

foundation::TimePoint CycleDatePicker::getDateFromPreferences() const {
  if (const auto file = bundle_.readPreferences()) {
    // A missing key, or a value that is not a text, also falls through to the default.
    if (auto it = file->find(key_); it != file->end()) {
      // A text that does not parse (only a hand-edited file holds one) shows the default time.
      if (const std::string* text = it->second.get<std::string>()) {
        if (auto date = dateFromTimeText(*text)) return *date;
      }
    }
  }
  // Dereferenced without a test, so the built-in time in the key table has to parse.
  return *dateFromTimeText(defaultTime_);
}

void CycleDatePicker::saveDateToPreferences() {
  // A failed write posts nothing, so listeners are not told to reload a change that was not
  // stored.
  if (!bundle_.writePreference(key_, timeTextFromDate(datePicker_->date()))) return;
  bundle_.post(preferences_file::kReloadLumirollNotification);
}

CycleDatePickerStart::CycleDatePickerStart(SettingsBundle& bundle, const preferences::SpecifierRef& row)
    : CycleDatePicker(bundle, row, "cycleDatePickerStartCell", "cycleStartTime") {}
CycleDatePickerStart::~CycleDatePickerStart() = default;

CycleDatePickerEnd::CycleDatePickerEnd(SettingsBundle& bundle, const preferences::SpecifierRef& row)
    : CycleDatePicker(bundle, row, "cycleDatePickerEndCell", "cycleEndTime") {}
CycleDatePickerEnd::~CycleDatePickerEnd() = default;

}  // namespace settings
