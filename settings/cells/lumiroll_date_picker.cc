#include "settings/cells/lumiroll_date_picker.h"

#include "preferences_file/keys.h"
#include "settings/cells/stored_moments.h"
#include "settings/cells/time_text.h"

namespace settings {

LumirollDatePicker::LumirollDatePicker(SettingsBundle& bundle, const preferences::SpecifierRef& row)
    : preferences::TableCell(uikit::TableViewCellStyle::Default, "lumirollDatePickerCell", row), bundle_(bundle) {
  const double width = bundle_.env().mainScreen.bounds().size.width;
  datePicker_ = std::make_shared<uikit::DatePicker>(uikit::makeRect(0, 0, width, 205.0), bundle_.env().mainLoop.now());
  datePicker_->setDatePickerMode(uikit::DatePickerMode::Time);
  addSubview(datePicker_);
}

LumirollDatePicker::~LumirollDatePicker() = default;

void LumirollDatePicker::saveDateToPreferences() {
  const std::string moment = timeTextFromDate(datePicker_->date());
  // Appended to the list as stored when the file is written, not as it was when the page opened, so
  // a moment another editor saved meanwhile stays.
  const bool written = bundle_.updatePreferences([&](foundation::plist::Dictionary& file) {
    foundation::plist::Array moments = storedMoments(&file).value_or(foundation::plist::Array{});
    moments.emplace_back(moment);
    file.insert_or_assign("moments", foundation::plist::Value(std::move(moments)));
    return true;
  });
  if (!written) return;
  bundle_.post(preferences_file::kReloadTempovueNotification);
}

}  // namespace settings
