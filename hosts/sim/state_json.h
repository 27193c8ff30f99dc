// The simulator's "state" event: what the loaded tweak reports of itself, as JSON.
#pragma once

#include "hosts/common/event_stream.h"
#include "platform/foundation/plist.h"

namespace hosts::sim {

// A property-list value as JSON: integers stay integers; dates as seconds since 2001, data as an array
// of bytes (no tweak field holds either).
Json toJson(const foundation::plist::Value& value);

// {"lumiroll": {...}, "tempovue": {...}, "switchers": {"lumiroll": {...}, "tempovue": {...}}}. Each
// snapshot lists its mode's preference keys in the key table's order, null where the tweak holds no
// value (an album name not set, no pending moments), then any further field it reports.
Json stateJson(const foundation::plist::Dictionary& state);

}  // namespace hosts::sim
