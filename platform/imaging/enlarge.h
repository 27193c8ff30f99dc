// Internal to the imaging area: an image enlarged by Catmull-Rom interpolation, pixel centres kept in place
// and the border repeated. Used where a blur follows that removes far more than interpolation could
// add or lose, so a short kernel is exact enough and costs little.
#pragma once

#include "platform/imaging/image.h"

namespace imaging::detail {

// `image` (well formed) enlarged to `target`, each side at least the image's.
Image enlargedBicubic(const Image& image, Size target);

}  // namespace imaging::detail
