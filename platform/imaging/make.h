// Images made from nothing: sample photos for the simulator, fixtures for tests.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/imaging/image.h"

namespace imaging {

// Every pixel the same colour; 3 bands. Null for an empty size.
std::shared_ptr<Image> solidImage(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A photo-like picture with detail at every scale: smooth colour gradients crossed by a grid of
// sharp-edged squares, so a blur shows. `seed` varies the colours. 3 bands. Null for an empty size.
std::shared_ptr<Image> patternImage(Size size, std::uint32_t seed = 0);

}  // namespace imaging
