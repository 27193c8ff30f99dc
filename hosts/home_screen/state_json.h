// The simulator's "state" event: what the loaded tweak reports of itself, as JSON.
#pragma once

#include "hosts/device_plumbing/event_stream.h"
#include "platform/foundation/plist.h"

namespace hosts::home_screen {

// {"lumiroll": {...}, "tempovue": {...}, "switchers": {"lumiroll": {...}, "tempovue": {...}}}. Each
// snapshot lists its mode's preference keys in the key table's order, null where the tweak holds no
// value (an album name not set, no pending moments), then any further field it reports. Values are in
// the plain JSON style (see plist_json.h); no tweak field holds a date or data.
Json stateJson(const foundation::plist::Dictionary& state);

}  // namespace hosts::home_screen
