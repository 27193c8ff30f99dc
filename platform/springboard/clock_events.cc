#include "platform/springboard/clock_events.h"

#include <chrono>

#include "platform/foundation/time_of_day.h"

namespace springboard {

foundation::TimePoint nextMinuteBoundary(foundation::TimePoint when) {
  // Every time zone in use is offset from UTC by whole minutes, so UTC minutes are local minutes.
  return std::chrono::floor<std::chrono::minutes>(when) + std::chrono::minutes(1);
}

ClockEvents::ClockEvents(foundation::RunLoop& loop, foundation::NotificationCenter& local,
                         std::function<void()> refreshStatusBar)
    : loop_(loop), local_(local), refreshStatusBar_(std::move(refreshStatusBar)) {}

ClockEvents::~ClockEvents() {
  if (timer_) loop_.cancel(*timer_);
}

void ClockEvents::start() {
  if (timer_) return;
  day_ = foundation::localDay(loop_.now());
  arm();
}

void ClockEvents::clockChanged() {
  if (!timer_) return;
  // The pending boundary was computed from the old clock or zone.
  loop_.cancel(*timer_);
  announce();
  arm();
}

void ClockEvents::boundary() {
  announce();
  arm();
}

void ClockEvents::announce() {
  const int today = foundation::localDay(loop_.now());
  if (today != day_) {
    day_ = today;
    local_.post(foundation::kCalendarDayChangedNotification);
  }
  // Posted behind the day-change observers, so a moment at 00:00 sees the restored list.
  loop_.post([this] { refreshStatusBar_(); });
}

void ClockEvents::arm() { timer_ = loop_.scheduleAt(nextMinuteBoundary(loop_.now()), [this] { boundary(); }); }

}  // namespace springboard
