/*
 * Evaluates the sRGB curve both ways in doubles and fills two static 256-entry tables from the
 * decoding side, each once, on its first call.
 */
#include "platform/imaging/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace imaging::srgb {

double linearFromLevel(double level) {
  const double v = level / 255.0;
  // Levels up to 10 take the straight part, since 0.04045 * 255 is about 10.3.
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

const std::uint16_t* toLinear16Table() {
  struct alignas(64) Table {
    std::uint16_t values[256];
  };
  static const Table table = [] {
    Table t{};
    // Rounds rather than truncates: level 1 gives 19.89, stored as 20; level 255 gives 65535, the
    // most 16 bits hold.
    for (int i = 0; i < 256; ++i) t.values[i] = static_cast<std::uint16_t>(std::lround(linearFromLevel(i) * 65535));
    return t;
  }();
  return table.values;
}

}  // namespace imaging::srgb
