/*
 * Enlarges in two passes, first along rows and then down columns, so each output sample costs four
 * products per pass instead of sixteen at once. The taps for each side are worked out once and
 * shared by every row or column. Between the passes samples stay floats, neither rounded nor
 * clamped, so rounding happens only at the end.
 */
#include "platform/imaging/enlarge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace imaging::detail {
namespace {

// For each output position along one side: four source positions and their Catmull-Rom weights, with
// centres aligned (output x + 0.5 = (source x + 0.5) * scale) and the border repeated.
struct Taps {
  std::array<int, 4> at;
  std::array<float, 4> weight;
};

// The weight at distance `d` from a sample: 1 at 0, and 0 at 1 and from 2 on. Halfway between
// samples the four weights are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
float catmullRom(double d) {
  d = std::abs(d);
  if (d < 1) return static_cast<float>(1.5 * d * d * d - 2.5 * d * d + 1);
  if (d < 2) return static_cast<float>(-0.5 * d * d * d + 2.5 * d * d - 4 * d + 2);
  return 0;
}

std::vector<Taps> tapsFor(int from, int to) {
  std::vector<Taps> taps(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int x = 0; x < to; ++x) {
    const double at = (x + 0.5) * scale - 0.5;
    // floor, not a plain cast: enlarging 2 to 4, output 0 sits at source -0.25, whose base must be
    // -1. A cast would give 0 and shift the four taps off centre.
    const int base = static_cast<int>(std::floor(at));
    Taps& t = taps[static_cast<std::size_t>(x)];
    for (int k = 0; k < 4; ++k) {
      const int source = base - 1 + k;
      t.at[static_cast<std::size_t>(k)] = std::clamp(source, 0, from - 1);
      // The weight uses the unclamped position, so a tap beyond the border keeps its own weight
      // while reading the border pixel.
      t.weight[static_cast<std::size_t>(k)] = catmullRom(at - source);
    }
  }
  return taps;
}

}  // namespace

Image enlargedBicubic(const Image& image, Size target) {
  const int bands = image.bands;
  const std::vector<Taps> across = tapsFor(image.width, target.width);
  const std::vector<Taps> down = tapsFor(image.height, target.height);
  // Rows widened first.
  const std::size_t wideRow = static_cast<std::size_t>(target.width) * bands;
  // Holds target-wide rows but only as many as the source has; `down` picks among them.
  std::vector<float> wide(wideRow * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * bands;
    float* dst = wide.data() + wideRow * y;
    for (int x = 0; x < target.width; ++x) {
      const Taps& t = across[static_cast<std::size_t>(x)];
      for (int b = 0; b < bands; ++b) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += src[t.at[k] * bands + b] * t.weight[k];
        dst[x * bands + b] = sum;
      }
    }
  }
  Image out;
  out.width = target.width;
  out.height = target.height;
  out.bands = bands;
  out.pixels.resize(wideRow * target.height);
  for (int y = 0; y < target.height; ++y) {
    const Taps& t = down[static_cast<std::size_t>(y)];
    const float* r0 = wide.data() + wideRow * t.at[0];
    const float* r1 = wide.data() + wideRow * t.at[1];
    const float* r2 = wide.data() + wideRow * t.at[2];
    const float* r3 = wide.data() + wideRow * t.at[3];
    std::uint8_t* dst = out.pixels.data() + wideRow * y;
    for (std::size_t i = 0; i < wideRow; ++i) {
      const float v = r0[i] * t.weight[0] + r1[i] * t.weight[1] + r2[i] * t.weight[2] + r3[i] * t.weight[3];
      // Negative weights can push a sum below 0 or above 255, so it is clamped before the cast.
      // Adding 0.5 makes the truncation round to nearest: 99.6 becomes 100.
      dst[i] = static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
    }
  }
  return out;
}

}  // namespace imaging::detail
