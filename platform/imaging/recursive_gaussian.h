// Coefficients of a recursive filter that approximates a sampled Gaussian to within about 5e-4 of
// its peak: a sum of two damped cosines for each side of the centre, each a second-order section.
#pragma once

#include <array>

namespace imaging {

struct GaussianSection {
  // Forward: y[n] = n0 x[n] + n1 x[n-1] - d1 y[n-1] - d2 y[n-2]   (the centre and the left side)
  // Backward: y[n] = m1 x[n+1] + m2 x[n+2] - d1 y[n+1] - d2 y[n+2]  (the right side)
  double n0, n1, m1, m2, d1, d2;
  // What each runs at for a constant input of 1: the state a repeated border starts it in.
  double forwardGain, backwardGain;
};

// The two sections for standard deviation `sigma` (>= 0.5), scaled so the whole filter sums to 1.
std::array<GaussianSection, 2> recursiveGaussian(double sigma);

}  // namespace imaging
