// The sRGB curves (srgb.h) on vectors, for code Highway builds once per target: included inside
// each target's pass, as Highway's own -inl headers are.
#if defined(LUMIROLL_SRGB_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUMIROLL_SRGB_VECTORS_INL_H_
#undef LUMIROLL_SRGB_VECTORS_INL_H_
#else
#define LUMIROLL_SRGB_VECTORS_INL_H_
#endif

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

// Linear light (clamped into 0 to 1) to 8-bit levels, rounded, as 32-bit integers.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> encodeLevels(D d, hn::Vec<D> linear) {
  linear = hn::Min(hn::Max(linear, hn::Zero(d)), hn::Set(d, 1.f));
  // The fourth root; at 0 not a number, but the straight part of the curve is taken there.
  const hn::Vec<D> curve = polynomial(d, kEncodePolynomial, reciprocalSqrt(d, reciprocalSqrt(d, linear)));
  const hn::Vec<D> level =
      hn::IfThenElse(linear <= hn::Set(d, kEncodeLinearUpTo), hn::Mul(linear, hn::Set(d, 12.92f * 255)), curve);
  return hn::NearestInt(hn::Min(level, hn::Set(d, 255.f)));
}

}  // namespace HWY_NAMESPACE
}  // namespace imaging::srgb
HWY_AFTER_NAMESPACE();

#endif
