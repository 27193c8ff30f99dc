// The sRGB curves (srgb.h) on vectors, for code Highway builds once per target: included inside
// each target's pass, as Highway's own -inl headers are.
#if defined(LUMIROLL_SRGB_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUMIROLL_SRGB_VECTORS_INL_H_
#undef LUMIROLL_SRGB_VECTORS_INL_H_
#else
#define LUMIROLL_SRGB_VECTORS_INL_H_
#endif

#include <cmath>
#include <iterator>

#include <hwy/highway.h>

#include "platform/imaging/srgb.h"

HWY_BEFORE_NAMESPACE();
namespace imaging::srgb {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// 1 / sqrt(v) for v > 0, to within a few parts in 100,000: the processor's estimate where it is that
// close, else refined once. Faster than a square root and a division, and close enough for 8-bit
// levels.
template <class D>
HWY_INLINE hn::Vec<D> reciprocalSqrt(D d, hn::Vec<D> v) {
  const hn::Vec<D> r = hn::ApproximateReciprocalSqrt(v);
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  (void)d;
  return r;
#else
  const hn::Vec<D> half = hn::Mul(v, hn::Set(d, 0.5f));
  return hn::Mul(r, hn::NegMulAdd(half, hn::Mul(r, r), hn::Set(d, 1.5f)));
#endif
}

template <class D, std::size_t kTerms>
HWY_INLINE hn::Vec<D> polynomial(D d, const float (&c)[kTerms], hn::Vec<D> x) {
  hn::Vec<D> sum = hn::Set(d, c[0]);
  for (std::size_t i = 1; i < kTerms; ++i) sum = hn::MulAdd(sum, x, hn::Set(d, c[i]));
  return sum;
}

// Lanes(d) 8-bit levels to linear light.
template <class D>
HWY_INLINE hn::Vec<D> decodeLevels(D d, const std::uint8_t* levels) {
  const hn::RebindToSigned<D> di;
  const hn::Rebind<std::uint8_t, D> d8;
  const hn::Vec<D> v = hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(d8, levels))), hn::Set(d, 1.f / 255));
  const hn::Vec<D> u = hn::MulAdd(v, hn::Set(d, 1 / 1.055f), hn::Set(d, 0.055f / 1.055f));  // at least 0.052
  const hn::Vec<D> curve = polynomial(d, kDecodePolynomial, hn::Mul(u, reciprocalSqrt(d, u)));
  return hn::IfThenElse(v <= hn::Set(d, kDecodeLinearUpTo), hn::Mul(v, hn::Set(d, 1 / 12.92f)), curve);
}

// Linear light (clamped into 0 to 1) to levels, unrounded: 0 to about 255.
template <class D>
HWY_INLINE hn::Vec<D> levelsFromLinear(D d, hn::Vec<D> linear) {
  linear = hn::Min(hn::Max(linear, hn::Zero(d)), hn::Set(d, 1.f));
  // The fourth root; at 0 not a number, but the straight part of the curve is taken there.
  const hn::Vec<D> curve = polynomial(d, kEncodePolynomial, reciprocalSqrt(d, reciprocalSqrt(d, linear)));
  return hn::IfThenElse(linear <= hn::Set(d, kEncodeLinearUpTo), hn::Mul(linear, hn::Set(d, 12.92f * 255)), curve);
}

// Linear light (clamped into 0 to 1) to 8-bit levels, rounded, as 32-bit integers.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> encodeLevels(D d, hn::Vec<D> linear) {
  return hn::NearestInt(hn::Min(levelsFromLinear(d, linear), hn::Set(d, 255.f)));
}

// Linear light in 16 bits (0 to 65535, as floats) to 8-bit levels, rounded, as 32-bit integers that
// may reach 256 (a saturating demote takes them to 255). encodeLevels with the scaling folded into
// the constants and no clamp, since such a value cannot leave its range.
template <class D>
struct Unit16Encoder {
  hn::Vec<D> curve[std::size(kEncodePolynomial)];
  hn::Vec<D> linearUpTo, linearSlope;
  explicit Unit16Encoder(D d) {
    // Q(fourth root of v / 65535) as a polynomial in the fourth root of v.
    const double root = std::pow(65535.0, -0.25);
    constexpr std::size_t kTerms = std::size(kEncodePolynomial);
    for (std::size_t i = 0; i < kTerms; ++i) {
      curve[i] = hn::Set(d, static_cast<float>(kEncodePolynomial[i] * std::pow(root, static_cast<double>(kTerms - 1 - i))));
    }
    linearUpTo = hn::Set(d, kEncodeLinearUpTo * 65535.f);
    linearSlope = hn::Set(d, 12.92f * 255 / 65535);
  }
  HWY_INLINE hn::Vec<hn::RebindToSigned<D>> operator()(D d, hn::Vec<D> v) const { return hn::NearestInt(unrounded(d, v)); }
  // The level before rounding: 0 to about 255.
  HWY_INLINE hn::Vec<D> unrounded(D d, hn::Vec<D> v) const {
    const hn::Vec<D> x = reciprocalSqrt(d, reciprocalSqrt(d, v));
    hn::Vec<D> sum = curve[0];
    for (std::size_t i = 1; i < std::size(curve); ++i) sum = hn::MulAdd(sum, x, curve[i]);
    return hn::IfThenElse(v <= linearUpTo, hn::Mul(v, linearSlope), sum);
  }
};

#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
// srgb::toLinear16Table() held in eight 512-bit registers, for decoding 32 levels at a time by
// lookup: a handful of permutes where the curve takes some twenty operations for every 16 levels.
struct Linear16Table {
  __m512i part[8];
  explicit Linear16Table(const std::uint16_t* table) {
    for (int i = 0; i < 8; ++i) part[i] = _mm512_load_si512(table + 32 * i);
  }
  // 32 levels to linear light in 16 bits, each exactly the table's.
  HWY_INLINE hn::Vec512<std::uint16_t> operator()(const std::uint8_t* levels) const {
    return hn::Vec512<std::uint16_t>{
        lookUp(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels))))};
  }
  // 16 levels to linear light (0 to 1) in floats.
  HWY_INLINE hn::Vec512<float> floats(const std::uint8_t* levels) const {
    const __m256i index = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)));
    const __m256i linear = _mm512_castsi512_si256(lookUp(_mm512_castsi256_si512(index)));
    return hn::Vec512<float>{
        _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(linear)), _mm512_set1_ps(1.f / 65535))};
  }

 private:
  HWY_INLINE __m512i lookUp(__m512i index) const {
    // Each permute picks among 64 values by the index's low six bits; bits 6 and 7 pick the permute.
    const __m512i q0 = _mm512_permutex2var_epi16(part[0], index, part[1]);
    const __m512i q1 = _mm512_permutex2var_epi16(part[2], index, part[3]);
    const __m512i q2 = _mm512_permutex2var_epi16(part[4], index, part[5]);
    const __m512i q3 = _mm512_permutex2var_epi16(part[6], index, part[7]);
    const __mmask32 bit6 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
    const __mmask32 bit7 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(128));
    const __m512i low = _mm512_mask_blend_epi16(bit6, q0, q1);
    const __m512i high = _mm512_mask_blend_epi16(bit6, q2, q3);
    return _mm512_mask_blend_epi16(bit7, low, high);
  }
};
#endif

#if HWY_TARGET <= HWY_AVX3_DL && HWY_ARCH_X86
// The same table as two planes of bytes (its values' low and high halves) in eight registers, for
// decoding 64 levels at a time where the vector unit permutes bytes (VBMI): half the operations a
// level of Linear16Table.
struct Linear16Bytes {
  __m512i low[4], high[4];
  explicit Linear16Bytes(const std::uint16_t* table) {
    alignas(64) std::uint8_t lows[256], highs[256];
    for (int i = 0; i < 256; ++i) {
      lows[i] = static_cast<std::uint8_t>(table[i] & 0xff);
      highs[i] = static_cast<std::uint8_t>(table[i] >> 8);
    }
    for (int i = 0; i < 4; ++i) {
      low[i] = _mm512_load_si512(lows + 64 * i);
      high[i] = _mm512_load_si512(highs + 64 * i);
    }
  }
  // 64 levels to linear light in 16 bits at `to`, each exactly the table's.
  HWY_INLINE void operator()(const std::uint8_t* levels, std::uint16_t* to) const {
    const __m512i index = _mm512_loadu_si512(levels);
    // Each permute picks among 128 bytes by the index's low seven bits; bit 7 picks the permute.
    const __mmask64 upper = _mm512_movepi8_mask(index);
    const __m512i lows = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(low[0], index, low[1]),
                                                _mm512_permutex2var_epi8(low[2], index, low[3]));
    const __m512i highs = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(high[0], index, high[1]),
                                                 _mm512_permutex2var_epi8(high[2], index, high[3]));
    // The unpacks work within each 128 bits: levels 0-7, 16-23, 32-39, 48-55, and the others.
    const __m512i first = _mm512_unpacklo_epi8(lows, highs);
    const __m512i second = _mm512_unpackhi_epi8(lows, highs);
    const __m512i front = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i back = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    _mm512_storeu_si512(to, _mm512_permutex2var_epi64(first, front, second));
    _mm512_storeu_si512(to + 32, _mm512_permutex2var_epi64(first, back, second));
  }
};
#endif

}  // namespace HWY_NAMESPACE
}  // namespace imaging::srgb
HWY_AFTER_NAMESPACE();

#endif
