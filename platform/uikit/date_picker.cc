/*
 * Stores the date before sending value-changed, so actions read the new one.
 */
#include "platform/uikit/date_picker.h"

namespace uikit {

DatePicker::~DatePicker() = default;

void DatePicker::userPicks(foundation::TimePoint date) {
  date_ = date;
  sendActionsForControlEvents(kControlEventValueChanged);
}

}  // namespace uikit
