// The two reloads: the preferences file read into one snapshot, key by key in the order of the
// binding table. A missing, unreadable or non-dictionary file changes nothing; a missing key, or a
// value that cannot be read as its field's type, leaves that field as it was. Booleans take the
// value's truth, whole numbers its integer part truncated toward zero (within 32 bits), texts and
// the moments a copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/plist.h"
#include "tweak/runtime/tweak.h"

namespace tweak {

// The Lumiroll keys in their order, the album-name rule on the Lumiroll switcher for the last two. It
// changes no timer and starts no switch.
void lumirollReload(Tweak& tweak);

// The Tempovue keys in their order (and `lumirollGeneralEnabled`, which governs Tempovue mode too):
// `tempovueEnabled` restarts the interval timer when its truth changes; `tempovueTime` restarts it when
// a valid interval changes and falls back to 60 without a restart otherwise; `moments` restores the
// pending moments; the album-name rule on the Tempovue switcher for the last two keys.
void tempovueReload(Tweak& tweak);

// One key of the Tempovue snapshot alone, as the Tempovue reload reads it (the day change restores
// the pending moments this way).
void tempovueReloadKey(Tweak& tweak, std::string_view key);

// The album-name rule: when the switcher is ready and `name` differs from the held one (none counts
// as different), both photo indices go to 0; then the name is held.
void applyAlbumName(const std::string& name, std::optional<std::string>& held, Switcher& switcher);

// The file as a dictionary, or none when it is missing, unreadable or not a dictionary.
std::optional<foundation::plist::Dictionary> readPreferences(const Tweak& tweak);

}  // namespace tweak
