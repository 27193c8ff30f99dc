// The blur of a photo, and which photos get one.
#pragma once

#include <cstdint>

#include "platform/imaging/image.h"

namespace tweak {

// The photo through "CIGaussianBlur" with `radius` as the Gaussian's standard deviation, rendered
// over exactly the photo's own area (the margin the blur adds is cropped away): a new image of the
// photo's size. Radius 0 gives the photo's pixels back. Null when the platform yields no image.
imaging::ImageRef blurPhoto(const imaging::ImageRef& image, std::int32_t radius);

// The blur rule: whether a photo for `screenCode` is blurred under `blurMode` (the wallpaper-mode
// coding: both screens, home screen only, lock screen only; any other value neither), when blur is
// enabled.
bool blurRuleApplies(std::int32_t blurMode, std::int32_t screenCode);

// A blur strength brought into the range the blur settings allow; a hand-edited file may hold more
// or less.
std::int32_t clampedBlurStrength(std::int32_t strength);

}  // namespace tweak
