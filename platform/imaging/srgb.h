// The sRGB transfer curve, for filters that must mix light rather than encoded levels: exactly, as a
// table of the 8-bit levels, and as polynomials.
#pragma once

#include <cstdint>

namespace imaging::srgb {

// Linear light (0 to 1) of each 8-bit sRGB level.
const float* toLinearTable();
// The same times 65535, rounded: linear light in 16 bits, as the blur keeps it. 64-byte aligned, so
// a vector unit can hold the whole table in registers.
const std::uint16_t* toLinear16Table();

// The curves as polynomials, for vector units to evaluate without tables (fitted to the exact
// curves, highest power first). Decoding: linear light = P(sqrt((v + 0.055) / 1.055)) for v = level /
// 255 above kDecodeLinearUpTo (within 5e-5 of it, relatively), else v / 12.92. Encoding: level =
// Q(fourth root of linear light) above kEncodeLinearUpTo (within 0.03 of a level), else
// linear * 12.92 * 255.
inline constexpr float kDecodeLinearUpTo = 0.04045f;
inline constexpr float kDecodePolynomial[] = {0.68851505f,    0.474533931f,  -0.224938403f,
                                              0.0746293035f, -0.0137507037f, 0.00105696471f};
inline constexpr float kEncodeLinearUpTo = 0.0031308f;
inline constexpr float kEncodePolynomial[] = {19.7754473f, -82.8259825f, 283.566379f, 51.1318653f, -16.6337478f};

// The exact curves, in double precision.
double linearFromLevel(double level);  // 0..255 -> 0..1
double levelFromLinear(double linear);  // 0..1 -> 0..255, not rounded

}  // namespace imaging::srgb
