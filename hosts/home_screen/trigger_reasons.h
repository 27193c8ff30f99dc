// Why a trigger would change no wallpaper now, in the user's words: the checks the tweak makes
// before it switches (the master switch, the photo library opened, the mode's switch, the daily
// window), then what the switch needs (photo access, an album for a screen it changes). Read from
// the tweak's own state report, so the device view says what the host knows rather than guessing.
#pragma once

#include <optional>
#include <string>

#include "hosts/setting_checks/album_shelf.h"
#include "hosts/device_plumbing/event_stream.h"

namespace hosts::home_screen {

struct TriggerReason {
  std::string code;                 // "general-off", "not-ready", "mode-off", "outside-window", ...
  std::string text;                 // one sentence for a person
  std::optional<std::string> next;  // "HH:MM": when a lock switches again (outside the window)
};

struct DeviceNow {
  int minuteOfDay = 0;         // the host's clock, 0 to 1439
  bool photosRefused = false;  // the photo library refuses access
  const check::AlbumShelf* albums = nullptr;  // none: albums are not looked up
};

// `state` is stateJson's report ({"lumiroll", "tempovue", "switchers"}). None when a lock would
// switch (or might: the window's own boundary minutes are decided by chance, as in the tweak).
std::optional<TriggerReason> whyALockChangesNothing(const Json& state, const DeviceNow& now);
// The same for Tempovue's timer firing or a moment.
std::optional<TriggerReason> whyTempovueChangesNothing(const Json& state, const DeviceNow& now);

Json toJson(const std::optional<TriggerReason>& reason);

}  // namespace hosts::home_screen
