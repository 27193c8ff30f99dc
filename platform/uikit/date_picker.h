// UIDatePicker: wheels showing one date. Setting the date in code sends nothing; the user turning the
// wheels to a new value sends the value-changed event.
#pragma once

#include "platform/foundation/run_loop.h"
#include "platform/uikit/control.h"

namespace uikit {

// UIDatePickerMode
enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class DatePicker : public Control {
 public:
  // initWithFrame: a new picker shows `now`, the moment at which it is made.
  DatePicker(Rect frame, foundation::TimePoint now) : Control(frame), date_(now) {}
  ~DatePicker() override;
  std::string_view kind() const override { return "datePicker"; }

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode mode) { mode_ = mode; }
  foundation::TimePoint date() const { return date_; }
  void setDate(foundation::TimePoint date) { date_ = date; }

  // The user turns the wheels and they settle on `date`: the picker shows it and sends value-changed.
  void userPicks(foundation::TimePoint date);

 private:
  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  foundation::TimePoint date_;
};

}  // namespace uikit
