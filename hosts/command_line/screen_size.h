// The hosts' --screen value: "WxH" in pixels.
#pragma once

#include <optional>
#include <string_view>

#include "platform/imaging/image.h"

namespace hosts {

// Two decimal numbers from 1 to `maxSide` joined by 'x', nothing else (no blanks, no signs); none
// otherwise.
std::optional<imaging::Size> parseScreenSize(std::string_view text, int maxSide);

}  // namespace hosts
