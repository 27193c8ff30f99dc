// The sRGB transfer curve as tables: 8-bit sRGB levels to linear light and back, for filters that
// must mix light rather than encoded levels.
#pragma once

#include <cstdint>
#include <cstring>

namespace imaging::srgb {

// Linear light (0 to 1) of each 8-bit sRGB level.
const float* toLinearTable();

// Encoding goes through a table indexed by the top bits of the float itself: steps that grow with
// the value, as the curve flattens, so a small table (it stays in the core's first cache) lands within
// a few tenths of a level everywhere. Values below 2^-kEncodeOctaves are level 0.
inline constexpr int kEncodeOctaves = 13;
inline constexpr int kEncodeMantissaBits = 9;
inline constexpr std::uint32_t kEncodeSmallest = (127u - kEncodeOctaves) << 23;  // bits of 2^-kEncodeOctaves
inline constexpr std::uint32_t kEncodeEntries = (static_cast<std::uint32_t>(kEncodeOctaves) << kEncodeMantissaBits) + 1;
const std::uint8_t* fromLinearTable();

// One linear value (clamped into 0 to 1) to its 8-bit sRGB level.
inline __attribute__((always_inline)) std::uint8_t encode(const std::uint8_t* table, float linear) {
  linear = linear < 0 ? 0 : (linear > 1 ? 1 : linear);
  std::uint32_t bits;
  std::memcpy(&bits, &linear, sizeof bits);
  if (bits < kEncodeSmallest) return 0;
  return table[(bits - kEncodeSmallest) >> (23 - kEncodeMantissaBits)];
}

// The exact curves, in double precision.
double linearFromLevel(double level);  // 0..255 -> 0..1
double levelFromLinear(double linear);  // 0..1 -> 0..255, not rounded

}  // namespace imaging::srgb
