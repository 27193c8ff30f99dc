// Images: decoded pixels with the provenance a host reports when one becomes a wallpaper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace imaging {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Where an image came from: the photo it was made of, and the blur applied to it.
struct Provenance {
  std::string album;            // the group the asset was found in
  std::int64_t index = -1;      // the asset's index in that group
  std::string asset;            // the photo's file name
  std::optional<int> blurRadius;  // set once the image went through the Gaussian blur
};

// 8-bit sRGB pixels, interleaved, `bands` per pixel (3 or 4), rows packed.
struct Image {
  int width = 0;
  int height = 0;
  int bands = 3;
  std::vector<std::uint8_t> pixels;
  Provenance provenance;

  Size size() const { return {width, height}; }
  // A positive size, 3 or 4 bands, and exactly the pixels that implies.
  bool wellFormed() const {
    return width > 0 && height > 0 && (bands == 3 || bands == 4) &&
           pixels.size() == static_cast<std::size_t>(width) * height * bands;
  }
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace imaging
