// What the tweak holds, for a host that asks (the simulator's `state`): each snapshot under its
// preference keys with the values as held (integers as integers; an absent album name or no pending
// moments leave their key out), and each switcher's ready flag and photo indices.
#pragma once

#include "platform/foundation/plist.h"
#include "tweak/runtime/tweak.h"

namespace tweak {

// {"lumiroll": {...}, "tempovue": {... "moments": pending moments ...},
//  "switchers": {"lumiroll": {"ready", "homeIndex", "lockIndex"}, "tempovue": {...}}}
foundation::plist::Dictionary describeState(const Tweak& tweak);

// The reverse for the photo indices, from a host that keeps them across its restarts: `switchers` as
// describeState's "switchers" ({"lumiroll": {"homeIndex", "lockIndex"}, "tempovue": {...}}); each
// index given as an integer that fits 32 bits is set, everything else left alone.
void placeSwitchers(Tweak& tweak, const foundation::plist::Dictionary& switchers);

}  // namespace tweak
