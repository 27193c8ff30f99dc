// Images: decoded pixels and nothing else (where one came from is kept beside it: image_origins.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace imaging {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// 8-bit sRGB pixels, interleaved, `bands` per pixel (3 or 4), rows packed.
struct Image {
  int width = 0;
  int height = 0;
  int bands = 3;
  std::vector<std::uint8_t> pixels;

  Size size() const { return {width, height}; }
  // A positive size, 3 or 4 bands, and exactly the pixels that implies.
  bool wellFormed() const {
    return width > 0 && height > 0 && (bands == 3 || bands == 4) &&
           pixels.size() == static_cast<std::size_t>(width) * height * bands;
  }
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace imaging
