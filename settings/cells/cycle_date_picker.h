// The cycle page's time-picker cells. Each shows the time stored under its key (or its default) when
// it is made, and stores the picked time and posts the Lumiroll reload at every turn of the wheels.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/preferences/table_cell.h"
#include "platform/uikit/date_picker.h"
#include "settings/pages/settings_bundle.h"

namespace settings {

class CycleDatePicker : public preferences::TableCell {
 public:
  ~CycleDatePicker() override;

  const std::shared_ptr<uikit::DatePicker>& datePicker() const { return datePicker_; }
  void setDatePicker(std::shared_ptr<uikit::DatePicker> picker) { datePicker_ = std::move(picker); }

  // The time to show: the stored text parsed with "HH:mm"; the cell's default time when the file, the
  // key or a parsable text is missing.
  foundation::TimePoint getDateFromPreferences() const;
  // Merges the picker's time as "HH:mm" into the file under the cell's key, then posts the Lumiroll
  // reload notification.
  void saveDateToPreferences();

 protected:
  // initWithStyle:reuseIdentifier:specifier: with style Default and the cell's own reuse identifier.
  // The default time is the key's built-in time in the key table; `key` must be a time-of-day key.
  CycleDatePicker(SettingsBundle& bundle, const preferences::SpecifierRef& row, std::string reuseIdentifier,
                  std::string key);

 private:
  SettingsBundle& bundle_;
  std::string key_;
  std::string defaultTime_;
  std::shared_ptr<uikit::DatePicker> datePicker_;
};

class CycleDatePickerStart : public CycleDatePicker {
 public:
  CycleDatePickerStart(SettingsBundle& bundle, const preferences::SpecifierRef& row);
  ~CycleDatePickerStart() override;
};

class CycleDatePickerEnd : public CycleDatePicker {
 public:
  CycleDatePickerEnd(SettingsBundle& bundle, const preferences::SpecifierRef& row);
  ~CycleDatePickerEnd() override;
};

}  // namespace settings
