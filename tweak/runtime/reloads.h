// The two reloads: the preferences file read into one snapshot. A missing, unreadable or
// non-dictionary file changes nothing; a missing key, or a value that cannot be read as its field's
// type, leaves that field as it was.
#pragma once

#include <optional>
#include <string>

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

// The album-name rule: when the switcher is ready and `name` differs from the held one (none counts
// as different), both photo indices go to 0; then the name is held.
void applyAlbumName(const std::string& name, std::optional<std::string>& held, Switcher& switcher);

// The file as a dictionary, or none when it is missing, unreadable or not a dictionary.
std::optional<foundation::plist::Dictionary> readPreferences(const Tweak& tweak);

}  // namespace tweak
