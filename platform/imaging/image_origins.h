// Where an image came from, kept beside the image rather than in it: the photo it was decoded from and
// the blur it went through. The photo library records the first, the blur's rendering the second; a
// host reads them when an image becomes a wallpaper. Any thread. An entry lasts as long as its image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/imaging/image.h"

namespace imaging {

struct ImageOrigin {
  std::string album;              // the group the asset was found in
  std::int64_t index = -1;        // the asset's index in that group
  std::string asset;              // the photo's file name
  std::optional<int> blurRadius;  // set once the image went through the Gaussian blur
  bool operator==(const ImageOrigin&) const = default;
};

// Records where `image` came from, in place of what was recorded of it before. Nothing for null.
void recordOrigin(const ImageRef& image, ImageOrigin origin);

// Where `image` came from; an empty origin (index -1, no blur) when nothing was recorded of it.
ImageOrigin originOf(const Image& image);

}  // namespace imaging
