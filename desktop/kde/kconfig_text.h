// Reading and changing one entry of a KDE configuration file's text, leaving every other line as it
// was. Groups are nested as KDE writes them: "[Greeter][Wallpaper][org.kde.image][General]".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

using KconfigGroup = std::vector<std::string>;

// The unescaped value of `key` in that group; none when the group or the key is absent.
std::optional<std::string> kconfigEntry(std::string_view text, const KconfigGroup& group, std::string_view key);

// The text with `key` of that group set to `value` (escaped as KDE reads it), or removed for none.
// A missing group is added at the end.
std::string withKconfigEntry(std::string_view text, const KconfigGroup& group, std::string_view key,
                             const std::optional<std::string>& value);

}  // namespace desktop
