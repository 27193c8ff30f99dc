// What a person should hear about a setting before it fails in silence: a key the tweak does not know,
// a value it cannot read as its key's type, a value outside the key's range or choices, an interval
// it will replace by its built-in 60 seconds, moments that are no times, and album names that no
// album of the photos folder has. The findings never change what the tweak reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosts/setting_checks/album_shelf.h"
#include "platform/foundation/plist.h"

namespace hosts::check {

struct FindingRules {
  bool emptyAlbums = false;  // also an album that exists but holds no photo
};

// The findings for one key and the value stored under it, each one line for a person.
std::vector<std::string> settingFindings(std::string_view key, const foundation::plist::Value& value,
                                         const AlbumShelf& albums, FindingRules rules = {});

// The plist type name as the scripts write it: bool, int, real, string, strings/array, date, data,
// dictionary.
std::string_view typeName(const foundation::plist::Value& value);

}  // namespace hosts::check
