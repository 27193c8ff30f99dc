// Images: decoded pixels and nothing else (where one came from is kept beside it: image_origins.h).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace imaging {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Leaves the elements a vector grows by uninitialised rather than zeroed: whoever sizes an image's
// pixels writes every one of them next, and zeroing them first would be one more pass over memory.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  }
};

using Pixels = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// 8-bit sRGB pixels, interleaved, `bands` per pixel (3 or 4), rows packed.
struct Image {
  int width = 0;
  int height = 0;
  int bands = 3;
  Pixels pixels;  // resize() leaves new levels unset

  Size size() const { return {width, height}; }
  // A positive size, 3 or 4 bands, and exactly the pixels that implies.
  bool wellFormed() const {
    return width > 0 && height > 0 && (bands == 3 || bands == 4) &&
           pixels.size() == static_cast<std::size_t>(width) * height * bands;
  }
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace imaging
