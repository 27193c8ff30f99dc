#include "platform/imaging/recursive_gaussian.h"

#include <cmath>
#include <complex>

namespace imaging {
namespace {

// The continuous fit of exp(-x^2 / 2) for x >= 0 (in units of sigma) as
// sum of (a cos(w x) + b sin(w x)) exp(-lambda x), from the fourth-order fit in the literature.
struct Term {
  double a, b, lambda, w;
};
constexpr Term kTerms[2] = {{1.680, 3.735, 1.783, 0.6318}, {-0.6803, -0.2598, 1.723, 1.997}};

}  // namespace

std::array<GaussianSection, 2> recursiveGaussian(double sigma) {
  std::array<GaussianSection, 2> sections{};
  double total = 0;
  for (int k = 0; k < 2; ++k) {
    const Term& t = kTerms[k];
    // The pair of conjugate poles z, z* with residues c, c*: h(n) = 2 Re(c z^n), n >= 0.
    const std::complex<double> z = std::exp(std::complex<double>(-t.lambda, t.w) / sigma);
    const std::complex<double> c(t.a / 2, -t.b / 2);
    GaussianSection& s = sections[k];
    s.d1 = -2 * z.real();
    s.d2 = std::norm(z);
    s.n0 = 2 * c.real();
    s.n1 = -2 * (c * std::conj(z)).real();
    s.m1 = 2 * (c * z).real();
    s.m2 = -s.d2 * 2 * c.real();
    total += (s.n0 + s.n1 + s.m1 + s.m2) / (1 + s.d1 + s.d2);
  }
  for (GaussianSection& s : sections) {
    s.n0 /= total;
    s.n1 /= total;
    s.m1 /= total;
    s.m2 /= total;
    s.forwardGain = (s.n0 + s.n1) / (1 + s.d1 + s.d2);
    s.backwardGain = (s.m1 + s.m2) / (1 + s.d1 + s.d2);
  }
  return sections;
}

}  // namespace imaging
