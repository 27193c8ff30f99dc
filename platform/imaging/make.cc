/*
 * Builds pictures in memory as interleaved 8-bit RGB. Each public function starts from a zeroed
 * buffer and overwrites every sample, and the null for an empty size passes up through the
 * callers. The same size and seed give the same pattern.
 */
#include "platform/imaging/make.h"

#include <algorithm>
#include <random>

namespace imaging {
namespace {

// A 3-band image of that size with every pixel black; null for an empty size.
std::shared_ptr<Image> blankImage(Size size) {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  auto image = std::make_shared<Image>();
  image->width = size.width;
  image->height = size.height;
  image->bands = 3;
  // The cast comes first so the product is computed in size_t, not int.
  image->pixels.resize(static_cast<std::size_t>(size.width) * size.height * 3);
  return image;
}

}  // namespace

std::shared_ptr<Image> solidImage(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto image = blankImage(size);
  if (!image) return nullptr;
  for (std::size_t i = 0; i < image->pixels.size(); i += 3) {
    image->pixels[i] = r;
    image->pixels[i + 1] = g;
    image->pixels[i + 2] = b;
  }
  return image;
}

std::shared_ptr<Image> patternImage(Size size, std::uint32_t seed) {
  auto image = blankImage(size);
  if (!image) return nullptr;
  const int cell = std::max(4, std::min(size.width, size.height) / 12);
  // Unsigned multiplication wraps, so any seed is valid. Seed 5 gives blue 96, or 159 in inverted
  // squares.
  const std::uint32_t tint = seed * 2654435761u;
  std::size_t i = 0;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      int r = 255 * x / std::max(1, size.width - 1);
      int g = 255 * y / std::max(1, size.height - 1);
      int b = static_cast<int>((tint >> 8) & 0xFF);
      // Even squares invert red and blue; green runs on unbroken.
      if (((x / cell) + (y / cell)) % 2 == 0) {
        r = 255 - r;
        b = 255 - b;
      }
      image->pixels[i++] = static_cast<std::uint8_t>(r);
      image->pixels[i++] = static_cast<std::uint8_t>(g);
      image->pixels[i++] = static_cast<std::uint8_t>(b);
    }
  }
  return image;
}

std::shared_ptr<Image> cameraLikeImage(Size size, std::uint32_t seed) {
  auto image = patternImage(size, seed + 5);
  if (!image) return nullptr;
  std::mt19937 noise(seed + 42);
  std::uniform_int_distribution<int> d(-8, 8);
  // The sum is an int, clamped before narrowing: 250 + 8 becomes 255 instead of wrapping to 2.
  for (auto& p : image->pixels) p = static_cast<std::uint8_t>(std::clamp(p + d(noise), 0, 255));
  return image;
}

}  // namespace imaging
