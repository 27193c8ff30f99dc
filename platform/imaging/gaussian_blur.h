// The Gaussian blur behind "CIGaussianBlur": in linear light, its cost the same at every radius.
//
// Levels are decoded from sRGB through a table, colour is weighted by alpha when there is one (so
// transparent pixels lend no colour), the blur runs along rows and columns, and the result is encoded
// back. Pixels outside the image repeat its border. From a standard deviation of
// kRecursiveFromSigma on, each direction is a fourth-order recursive filter (two second-order
// sections running forwards and two backwards, started from the repeated border exactly); below it,
// where recursive filters lose their shape and a short kernel costs less, a sampled kernel reaching
// 4 standard deviations. From kHalvedFromSigma on, colour without alpha is blurred on an image of half
// the size each way and doubled back (blur_passes.h, HalvedPlan): as exact, at a quarter of the
// filtering.
#pragma once

#include "platform/imaging/image.h"

namespace imaging {

inline constexpr double kRecursiveFromSigma = 2.5;
inline constexpr double kHalvedFromSigma = 4;

// The image blurred with standard deviation `sigma` in pixels, same size and bands; the image itself
// for sigma <= 0. `threads` 0 takes defaultImageThreads(). The image must be
// well formed.
Image gaussianBlur(const Image& image, double sigma, int threads = 0);

}  // namespace imaging
