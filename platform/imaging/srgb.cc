#include "platform/imaging/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging::srgb {

double linearFromLevel(double level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double levelFromLinear(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return v * 255.0;
}

const float* toLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(linearFromLevel(i));
    return t;
  }();
  return table.data();
}

const std::uint8_t* fromLinearTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(kEncodeEntries);
    for (std::uint32_t i = 0; i < kEncodeEntries; ++i) {
      // Each entry stands for the floats from its own bits up to the next entry's: take the level of
      // the middle of that range.
      const std::uint32_t low = kEncodeSmallest + (i << (23 - kEncodeMantissaBits));
      const std::uint32_t high = low + (1u << (23 - kEncodeMantissaBits));
      float a, b;
      std::memcpy(&a, &low, sizeof a);
      std::memcpy(&b, &high, sizeof b);
      t[i] = static_cast<std::uint8_t>(std::lround(levelFromLinear(std::min(1.0, (double(a) + double(b)) / 2))));
    }
    t[kEncodeEntries - 1] = 255;  // 1.0 itself
    return t;
  }();
  return table.data();
}

}  // namespace imaging::srgb
