// One entry of pcmanfm-qt's settings.conf (Qt's INI text: "[Group]" lines, then "Key=value"), read
// and changed as its raw text, every other line left as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The raw value of `key` in `group`; none when the group or the key is absent.
std::optional<std::string> iniEntry(std::string_view text, std::string_view group, std::string_view key);
// The text with `key` of `group` set to the raw `value`, or removed for none. A missing group is
// added at the end.
std::string withIniEntry(std::string_view text, std::string_view group, std::string_view key,
                         const std::optional<std::string>& value);

}  // namespace desktop
