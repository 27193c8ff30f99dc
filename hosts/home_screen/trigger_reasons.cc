/*
 * Works out from a state report and the device's present condition which obstacle, if any, keeps a
 * trigger from changing a wallpaper. Each of the two public functions runs its checks in a fixed
 * order and returns the first that fails, ending with the shared albumReason. The small readers
 * above them replace absent or wrongly typed settings with built-in values, so an incomplete
 * report still gets an answer. toJson turns the result into what is sent on.
 */
#include "hosts/home_screen/trigger_reasons.h"

#include <vector>

#include "platform/foundation/time_of_day.h"
#include "preferences_file/keys.h"

namespace hosts::home_screen {
namespace {

// The window's built-in times, which the tweak falls back to; read from the key table where a name
// missing from it does not compile.
constexpr std::string_view kBuiltInCycleStart = std::get<std::string_view>(preferences_file::keyNamed("cycleStartTime").builtIn);
// std::get also stops the build if the key's built-in value is not a string.
constexpr std::string_view kBuiltInCycleEnd = std::get<std::string_view>(preferences_file::keyNamed("cycleEndTime").builtIn);

using preferences_file::WallpaperMode;

// stateJson writes null for a setting the tweak does not hold; null is no boolean, so it too gives
// the built-in value.
bool flag(const Json& snapshot, const char* key, bool builtIn) {
  const auto it = snapshot.find(key);
  return it != snapshot.end() && it->is_boolean() ? it->get<bool>() : builtIn;
}

std::optional<std::string> text(const Json& snapshot, const char* key) {
  const auto it = snapshot.find(key);
  if (it == snapshot.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A time that is absent or cannot be parsed gives way to the fallback, each end on its own, so one
// bad time does not discard the other.
int minutesOf(const std::optional<std::string>& time, std::string_view fallback) {
  if (time) {
    if (auto m = foundation::parseTimeOfDay(*time)) return *m;
  }
  return foundation::parseTimeOfDay(fallback).value_or(0);
}

// Inside, outside, or at a boundary minute (where the tweak decides by chance): none.
std::optional<bool> insideWindow(int now, int start, int end) {
  if (now == start || now == end) return std::nullopt;
  // With equal ends no minute is inside: every minute but the shared one is outside.
  if (start <= end) return now > start && now < end;
  // For 22:00 to 06:00 (1320 to 360), 23:00 is 1380 and passes the first test, 05:59 is 359 and
  // passes the second, and 07:10 is 430 and passes neither.
  return now > start || now < end;  // the window crosses midnight
}

// The screens of a wallpaper mode that have no album, or whose album the photos folder lacks.
std::optional<TriggerReason> albumReason(const Json& snapshot, const char* modeKey, const char* lockKey,
                                         const char* homeKey, const DeviceNow& now, const std::string& page) {
  const auto it = snapshot.find(modeKey);
  // A missing or non-integer mode counts as 0, which includes both screens.
  const int mode = it != snapshot.end() && it->is_number_integer() ? it->get<int>() : 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> screens;
  if (mode != preferences_file::valueOf(WallpaperMode::HomeOnly)) screens.emplace_back("Lockscreen", text(snapshot, lockKey));
  if (mode != preferences_file::valueOf(WallpaperMode::LockOnly)) screens.emplace_back("Homescreen", text(snapshot, homeKey));
  std::vector<std::string> unchosen, missing;
  // A single usable screen is enough for the trigger to change something, so a reason is given
  // only when every included screen fails. Without a shelf to look in, any chosen album counts as
  // usable.
  for (const auto& [screen, album] : screens) {
    if (!album || album->empty()) {
      unchosen.push_back(screen);
    } else if (now.albums && !now.albums->error && !now.albums->photosIn(*album)) {
      missing.push_back(*album);
    } else if (now.albums && now.albums->photosIn(*album) == std::size_t{0}) {
      missing.push_back(*album);
    } else {
      return std::nullopt;  // one screen can change
    }
  }
  // A screen without an album is reported ahead of a missing album, even if the missing one
  // belongs to the lock screen. At most two screens were collected, so two names cover them all.
  if (!unchosen.empty()) {
    std::string which = unchosen[0] + (unchosen.size() > 1 ? " and " + unchosen[1] : "");
    return TriggerReason{"no-album", "No " + page + " album is chosen for " + which + ".", std::nullopt};
  }
  if (!missing.empty()) {
    return TriggerReason{"album-missing", "The album “" + missing[0] + "” is not in the photos, or holds no photo.",
                         std::nullopt};
  }
  return std::nullopt;
}

// Returns a reference into `state`, or to a shared empty object where the section is absent or no
// object; `state` must outlive its use.
const Json& part(const Json& state, const char* name) {
  static const Json empty = Json::object();
  const auto it = state.find(name);
  return it != state.end() && it->is_object() ? *it : empty;
}

bool ready(const Json& state, const char* mode) {
  const Json& switchers = part(state, "switchers");
  const auto it = switchers.find(mode);
  return it != switchers.end() && it->is_object() && it->value("ready", false);
}

// Reasons that both public functions give; each return hands out a copy.
const TriggerReason kGeneralOff{"general-off", "Lumiroll is switched off in General.", std::nullopt};
const TriggerReason kNotReady{"not-ready", "The photo library opens at the first unlock: unlock the device, then lock it.",
                              std::nullopt};
const TriggerReason kPhotosRefused{"photos-refused", "Lumiroll may not read the photos: access to them is refused.",
                                   std::nullopt};

}  // namespace

// The order decides which reason is shown: with General off, the mode off and photos refused all
// at once, the answer is general-off.
std::optional<TriggerReason> whyALockChangesNothing(const Json& state, const DeviceNow& now) {
  const Json& l = part(state, "lumiroll");
  if (!flag(l, "lumirollGeneralEnabled", true)) return kGeneralOff;
  if (!ready(state, "lumiroll")) return kNotReady;
  if (!flag(l, "lumirollEnabled", true))
    return TriggerReason{"mode-off", "Lumiroll mode is off: turn on “Enabled” on the Lumiroll page.", std::nullopt};
  // The window applies only while cycling is on; otherwise its times are not even read.
  if (flag(l, "cycleEnabledLumiroll", false)) {
    const int start = minutesOf(text(l, "cycleStartTime"), kBuiltInCycleStart);
    const int end = minutesOf(text(l, "cycleEndTime"), kBuiltInCycleEnd);
    // Compared with false on purpose: at a boundary minute the optional is empty, which does not
    // equal false, so the lock is not reported as outside. Writing !insideWindow(...) would report
    // it.
    if (insideWindow(now.minuteOfDay, start, end) == false) {
      return TriggerReason{"outside-window",
                           "Outside the daily window " + foundation::timeOfDayText(start) + "–" + foundation::timeOfDayText(end) + ": the next switch is at " +
                               foundation::timeOfDayText(start) + ".",
                           foundation::timeOfDayText(start)};
    }
  }
  // Asked before the albums, so refused access is named even where no album is chosen either.
  if (now.photosRefused) return kPhotosRefused;
  return albumReason(l, "wallpaperModeLumiroll", "albumNameLockscreenLumiroll", "albumNameHomescreenLumiroll", now,
                     "Lumiroll");
}

// Differs from the lock's checks: the mode's own switch comes first and is off unless set, and
// there is no daily window. The General switch is read from Tempovue's section, not Lumiroll's.
std::optional<TriggerReason> whyTempovueChangesNothing(const Json& state, const DeviceNow& now) {
  const Json& t = part(state, "tempovue");
  if (!flag(t, "tempovueEnabled", false))
    return TriggerReason{"tempovue-off", "Tempovue mode is off.", std::nullopt};
  if (!flag(t, "lumirollGeneralEnabled", true)) return kGeneralOff;
  if (!ready(state, "tempovue")) return kNotReady;
  if (now.photosRefused) return kPhotosRefused;
  if (auto reason = albumReason(t, "wallpaperModeTempovue", "albumNameLockscreenTempovue", "albumNameHomescreenTempovue",
                                now, "Tempovue")) {
    // Relies on albumReason's text beginning with "No": substr(1) drops the capital N, so "No
    // Tempovue album is chosen for Lockscreen." becomes "Tempovue is on but no Tempovue album is
    // chosen for Lockscreen."
    if (reason->code == "no-album") reason->text = "Tempovue is on but n" + reason->text.substr(1);
    return reason;
  }
  return std::nullopt;
}

Json toJson(const std::optional<TriggerReason>& reason) {
  if (!reason) return nullptr;
  Json out{{"code", reason->code}, {"text", reason->text}};
  // Left out, not null, for a reason without a time; only outside-window carries one.
  if (reason->next) out["next"] = *reason->next;
  return out;
}

}  // namespace hosts::home_screen
