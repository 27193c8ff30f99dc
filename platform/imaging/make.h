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

// A camera-like photo: that pattern with sensor-like noise on every sample (up to 8 levels either
// way), so it compresses and decodes as a camera's photo does rather than as a drawing. Seed 0 is
// the picture the benchmarks and the pipeline's reference test measure on. 3 bands. Null for an
// empty size.
std::shared_ptr<Image> cameraLikeImage(Size size, std::uint32_t seed = 0);

}  // namespace imaging
