// The add moment page's time-picker cell. It starts at the current time of day; only the page's Save
// button stores its time, appended to the stored moments.
#pragma once

#include <memory>

#include "platform/preferences/table_cell.h"
#include "platform/uikit/date_picker.h"
#include "settings/pages/settings_bundle.h"

namespace settings {

class LumirollDatePicker : public preferences::TableCell {
 public:
  // initWithStyle:reuseIdentifier:specifier: with style Default and "lumirollDatePickerCell".
  LumirollDatePicker(SettingsBundle& bundle, const preferences::SpecifierRef& row);
  ~LumirollDatePicker() override;

  const std::shared_ptr<uikit::DatePicker>& datePicker() const { return datePicker_; }
  void setDatePicker(std::shared_ptr<uikit::DatePicker> picker) { datePicker_ = std::move(picker); }

  // Appends the picker's time as "HH:mm" to the stored moments (no sorting, no check for an equal
  // one) with the merge-and-write, then posts the Tempovue reload notification. A value under
  // `moments` that is not an array of texts is replaced by a new array holding the added time.
  void saveDateToPreferences();

 private:
  SettingsBundle& bundle_;
  std::shared_ptr<uikit::DatePicker> datePicker_;
};

}  // namespace settings
