// The sRGB transfer curve, for filters that must mix light rather than encoded levels: exactly, as a
// table of the 8-bit levels, and as polynomials.
#pragma once

#include <cstdint>

namespace imaging::srgb {

// Linear light (0 to 1) of each 8-bit sRGB level.
const float* toLinearTable();

// The curves as polynomials, for vector units to evaluate without tables (fitted to the exact
// curves, highest power first). Decoding: linear light = P(sqrt((v + 0.055) / 1.055)) for v = level /
// 255 above kDecodeLinearUpTo (within 3e-6 of it, relatively), else v / 12.92. Encoding: level =
// Q(fourth root of linear light) above kEncodeLinearUpTo (within 0.005 of a level), else
// linear * 12.92 * 255.
inline constexpr float kDecodeLinearUpTo = 0.04045f;
inline constexpr float kDecodePolynomial[] = {-0.0405260804f, 0.826684915f,   0.284684934f,   -0.0903805717f,
                                              0.0227076823f,  -0.00339488187f, 0.000221406936f};
inline constexpr float kEncodeLinearUpTo = 0.0031308f;
inline constexpr float kEncodePolynomial[] = {-16.3069817f, 70.1862404f, -142.520886f,
                                              317.209232f,  42.1631252f, -15.7335492f};

// The exact curves, in double precision.
double linearFromLevel(double level);  // 0..255 -> 0..1
double levelFromLinear(double linear);  // 0..1 -> 0..255, not rounded

}  // namespace imaging::srgb
