// Which of some names a mistyped one most likely meant: for "did you mean" hints.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hosts {

// The name equal to `wanted` but for ASCII case, or else the one within a few edits of it (at most a
// third of its length, at most 3), the closest first; none when no name is that close. `wanted`
// itself, when present, is not "nearest".
std::optional<std::string> nearestName(std::string_view wanted, std::span<const std::string> names);

}  // namespace hosts
