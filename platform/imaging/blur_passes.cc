#include "platform/imaging/blur_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// Highway builds this file once for each target and dispatches to the best the machine supports.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/blur_passes.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "platform/imaging/srgb_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imaging::blur {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// At most 16 lanes: a band is kBandSamples wide and kRowsPerBand tall.
using DF = hn::CappedTag<float, 16>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;

// Where a filter takes its input from: step t's vector at `offset` floats into the step.
struct FromMemory {
  const float* x;
  std::size_t width;  // floats a step
  HWY_INLINE VF operator()(int t, std::size_t offset) const {
    return hn::LoadU(DF(), x + static_cast<std::size_t>(t) * width + offset);
  }
};

// Where it leaves its output: the forward result of step t, then the backward one added to it.
struct ToMemory {
  float* y;
  std::size_t width;
  HWY_INLINE void forward(int t, std::size_t offset, VF v) const {
    hn::StoreU(v, DF(), y + static_cast<std::size_t>(t) * width + offset);
  }
  HWY_INLINE void backward(int t, std::size_t offset, VF v) const {
    float* at = y + static_cast<std::size_t>(t) * width + offset;
    hn::StoreU(hn::Add(hn::LoadU(DF(), at), v), DF(), at);
  }
};

// The recursive filter's coefficients in vectors.
struct Coefficients {
  VF an0, an1, am1, am2, ad1, ad2, bn0, bn1, bm1, bm2, bd1, bd2;
  explicit Coefficients(const Filter& f) {
    const DF d;
    const Filter::Section& A = f.sections[0];
    const Filter::Section& B = f.sections[1];
    an0 = hn::Set(d, A.n0), an1 = hn::Set(d, A.n1), am1 = hn::Set(d, A.m1), am2 = hn::Set(d, A.m2);
    ad1 = hn::Set(d, A.d1), ad2 = hn::Set(d, A.d2);
    bn0 = hn::Set(d, B.n0), bn1 = hn::Set(d, B.n1), bm1 = hn::Set(d, B.m1), bm2 = hn::Set(d, B.m2);
    bd1 = hn::Set(d, B.d1), bd2 = hn::Set(d, B.d2);
  }
};

// The state of one direction of the filter for `G` vectors side by side: the inputs and both
// sections' outputs of the last two steps. Kept in `saved` (6 rows of `pitch` floats, from the
// group's first sample) between runs over consecutive stretches of the line.
template <int G>
struct Chains {
  VF x1[G], x2[G], a1[G], a2[G], b1[G], b2[G];

  // As a border repeated for ever would have left it, from the end value of each vector.
  template <class Edge>
  HWY_INLINE void start(const Edge& edge, float aGain, float bGain) {
    const DF d;
    for (int i = 0; i < G; ++i) {
      const VF v = edge(i);
      x1[i] = x2[i] = v;
      a1[i] = a2[i] = hn::Mul(v, hn::Set(d, aGain));
      b1[i] = b2[i] = hn::Mul(v, hn::Set(d, bGain));
    }
  }
  HWY_INLINE void load(const float* saved, std::size_t pitch) {
    const DF d;
    const std::size_t N = hn::Lanes(d);
    for (int i = 0; i < G; ++i) {
      x1[i] = hn::LoadU(d, saved + i * N);
      x2[i] = hn::LoadU(d, saved + pitch + i * N);
      a1[i] = hn::LoadU(d, saved + 2 * pitch + i * N);
      a2[i] = hn::LoadU(d, saved + 3 * pitch + i * N);
      b1[i] = hn::LoadU(d, saved + 4 * pitch + i * N);
      b2[i] = hn::LoadU(d, saved + 5 * pitch + i * N);
    }
  }
  HWY_INLINE void save(float* saved, std::size_t pitch) const {
    const DF d;
    const std::size_t N = hn::Lanes(d);
    for (int i = 0; i < G; ++i) {
      hn::StoreU(x1[i], d, saved + i * N);
      hn::StoreU(x2[i], d, saved + pitch + i * N);
      hn::StoreU(a1[i], d, saved + 2 * pitch + i * N);
      hn::StoreU(a2[i], d, saved + 3 * pitch + i * N);
      hn::StoreU(b1[i], d, saved + 4 * pitch + i * N);
      hn::StoreU(b2[i], d, saved + 5 * pitch + i * N);
    }
  }

  // Steps t0 .. t1 - 1 forwards: y(t) = n0 x(t) + n1 x(t-1) - d1 y(t-1) - d2 y(t-2), each section.
  template <class Source, class Sink>
  HWY_INLINE void forward(const Coefficients& k, const Source& x, const Sink& y, int t0, int t1, std::size_t offset) {
    const std::size_t N = hn::Lanes(DF());
    for (int t = t0; t < t1; ++t) {
      for (int i = 0; i < G; ++i) {
        const VF v = x(t, offset + i * N);
        // Only the last multiply-add of each section waits on the step before.
        const VF ya = hn::NegMulAdd(k.ad1, a1[i], hn::NegMulAdd(k.ad2, a2[i], hn::MulAdd(k.an1, x1[i], hn::Mul(k.an0, v))));
        const VF yb = hn::NegMulAdd(k.bd1, b1[i], hn::NegMulAdd(k.bd2, b2[i], hn::MulAdd(k.bn1, x1[i], hn::Mul(k.bn0, v))));
        a2[i] = a1[i];
        a1[i] = ya;
        b2[i] = b1[i];
        b1[i] = yb;
        x1[i] = v;
        y.forward(t, offset + i * N, hn::Add(ya, yb));
      }
    }
  }

  // Steps t1 - 1 down to t0 backwards: y(t) = m1 x(t+1) + m2 x(t+2) - d1 y(t+1) - d2 y(t+2).
  template <class Source, class Sink>
  HWY_INLINE void backward(const Coefficients& k, const Source& x, const Sink& y, int t0, int t1, std::size_t offset) {
    const std::size_t N = hn::Lanes(DF());
    for (int t = t1 - 1; t >= t0; --t) {
      for (int i = 0; i < G; ++i) {
        const VF v = x(t, offset + i * N);
        const VF ya = hn::NegMulAdd(k.ad1, a1[i], hn::NegMulAdd(k.ad2, a2[i], hn::MulAdd(k.am2, x2[i], hn::Mul(k.am1, x1[i]))));
        const VF yb = hn::NegMulAdd(k.bd1, b1[i], hn::NegMulAdd(k.bd2, b2[i], hn::MulAdd(k.bm2, x2[i], hn::Mul(k.bm1, x1[i]))));
        a2[i] = a1[i];
        a1[i] = ya;
        b2[i] = b1[i];
        b1[i] = yb;
        x2[i] = x1[i];
        x1[i] = v;
        y.backward(t, offset + i * N, hn::Add(ya, yb));
      }
    }
  }
};

// The two-sided recursive filter over all `n` steps for `G` vectors side by side from `offset`, so
// 2 G chains of multiply-adds overlap.
template <int G, class Source, class Sink>
HWY_INLINE void recursiveGroup(const Filter& f, const Source& x, const Sink& y, int n, std::size_t offset) {
  const Coefficients k(f);
  const std::size_t N = hn::Lanes(DF());
  Chains<G> c;
  c.start([&](int i) { return x(0, offset + i * N); }, f.sections[0].forwardGain, f.sections[1].forwardGain);
  c.forward(k, x, y, 0, n, offset);
  c.start([&](int i) { return x(n - 1, offset + i * N); }, f.sections[0].backwardGain, f.sections[1].backwardGain);
  c.backward(k, x, y, 0, n, offset);
}

// The recursive filter over `n` steps of `width` floats (a multiple of the lanes).
template <class Source, class Sink>
HWY_INLINE void recursiveSteps(const Filter& f, const Source& x, const Sink& y, int n, std::size_t width) {
  const std::size_t N = hn::Lanes(DF());
  std::size_t vectors = width / N, at = 0;
  // At most two side by side: three would need more registers than even 32 (their state and the
  // coefficients), and what spills to the stack costs more than the overlap gains.
  for (; vectors >= 2; vectors -= 2, at += 2 * N) recursiveGroup<2>(f, x, y, n, at);
  if (vectors == 1) recursiveGroup<1>(f, x, y, n, at);
}

// The sampled kernel over `n` steps, steps past either end taken as the end one.
HWY_INLINE void kernelSteps(const Filter& f, const float* HWY_RESTRICT x, float* HWY_RESTRICT y, int n,
                            std::size_t width) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const int reach = static_cast<int>(f.kernel.size()) - 1;
  for (int t = 0; t < n; ++t) {
    for (std::size_t j = 0; j < width; j += N) {
      VF sum = hn::Mul(hn::LoadU(d, x + static_cast<std::size_t>(t) * width + j), hn::Set(d, f.kernel[0]));
      for (int i = 1; i <= reach; ++i) {
        const std::size_t before = static_cast<std::size_t>(std::max(t - i, 0));
        const std::size_t after = static_cast<std::size_t>(std::min(t + i, n - 1));
        sum = hn::MulAdd(hn::Add(hn::LoadU(d, x + before * width + j), hn::LoadU(d, x + after * width + j)),
                         hn::Set(d, f.kernel[i]), sum);
      }
      hn::StoreU(sum, d, y + static_cast<std::size_t>(t) * width + j);
    }
  }
}

// The filter along `n` steps of `width` floats each, from memory to memory.
HWY_INLINE void filterSteps(const Filter& f, const float* x, float* y, int n, std::size_t width) {
  if (!f.recursive) return kernelSteps(f, x, y, n, width);
  recursiveSteps(f, FromMemory{x, width}, ToMemory{y, width}, n, width);
}

HWY_INLINE VF decodeLevels(const std::uint8_t* levels) { return srgb::HWY_NAMESPACE::decodeLevels(DF(), levels); }
HWY_INLINE hn::Vec<DI> encodeLevels(VF linear) { return srgb::HWY_NAMESPACE::encodeLevels(DF(), linear); }

// v rounded to the nearest integer and narrowed to 16 bits, below 0 as 0 and above 65535 as 65535.
HWY_INLINE hn::Vec<hn::Rebind<std::uint16_t, DI>> roundedTo16(VF v) {
#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
  // One rounding conversion and one narrowing that saturates, where NearestInt would also mend
  // overflow (no value here comes near it) and the demote would take packs and a permute.
  return hn::Vec256<std::uint16_t>{_mm512_cvtusepi32_epi16(_mm512_max_epi32(_mm512_cvtps_epi32(v.raw), _mm512_setzero_si512()))};
#else
  return hn::DemoteTo(hn::Rebind<std::uint16_t, DI>(), hn::NearestInt(v));
#endif
}

// Linear light to 16 bits (see Plan::between).
HWY_INLINE void storeUnit16(VF v, std::uint16_t* to) {
  const DF d;
  const hn::Rebind<std::uint16_t, DI> d16;
#if !(HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86)  // there the narrowing clamps alike
  v = hn::Min(hn::Max(v, hn::Zero(d)), hn::Set(d, 1.f));
#endif
  hn::StoreU(roundedTo16(hn::Mul(v, hn::Set(d, 65535.f))), d16, to);
}

// Levels decoded by srgb::Linear16Table where there is one (and lanes enough for its 16 floats).
#undef BLUR_LINEAR_BY_LOOKUP
#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
#define BLUR_LINEAR_BY_LOOKUP 1
static_assert(hn::MaxLanes(DF()) == 16, "the lookup gives 16 floats");
#else
#define BLUR_LINEAR_BY_LOOKUP 0
#endif

// Rows fetched ahead of the one the vertical pass works on.
constexpr int kFetchAhead = 16;

// The levels decoded as the filter asks for them, rows fetched `ahead` of the one asked for (negative
// going up): each row is a page or so from the last, too far for the hardware to fetch by itself.
struct FromLevels {
  const std::uint8_t* src;
  std::size_t rowLength;
  int height;
  int ahead;
#if BLUR_LINEAR_BY_LOOKUP
  srgb::HWY_NAMESPACE::Linear16Table table{srgb::toLinear16Table()};
#endif
  HWY_INLINE VF operator()(int t, std::size_t offset) const {
    const std::uint8_t* at = src + static_cast<std::size_t>(t) * rowLength + offset;
    if (static_cast<unsigned>(t + ahead) < static_cast<unsigned>(height)) {
      // Rows are not aligned to cache lines: the levels may lie across two.
      const std::uint8_t* next = at + static_cast<std::ptrdiff_t>(ahead) * static_cast<std::ptrdiff_t>(rowLength);
      hwy::Prefetch(next);
      hwy::Prefetch(next + hn::Lanes(DF()) - 1);
    }
#if BLUR_LINEAR_BY_LOOKUP
    return table.floats(at);
#else
    return decodeLevels(at);
#endif
  }
};

// The vertical pass's output, in place in Plan::between: the forward result first, from -0.5 to
// 1.5 in 16 bits, then the whole sum.
struct ToBetween {
  std::uint16_t* between;
  std::size_t stride;
  static constexpr float kForwardScale = 65535.f / 2;
  HWY_INLINE void forward(int t, std::size_t offset, VF v) const {
    const DF d;
    const hn::Rebind<std::uint16_t, DI> d16;
    const auto stored = roundedTo16(hn::MulAdd(v, hn::Set(d, kForwardScale), hn::Set(d, 0.5f * kForwardScale)));
    hn::StoreU(stored, d16, between + static_cast<std::size_t>(t) * stride + offset);
  }
  HWY_INLINE void backward(int t, std::size_t offset, VF v) const {
    const DF d;
    const hn::Rebind<std::uint16_t, DI> d16;
    std::uint16_t* at = between + static_cast<std::size_t>(t) * stride + offset;
    if (t >= kFetchAhead) hwy::Prefetch(at - kFetchAhead * stride);
    const VF stored = hn::ConvertTo(d, hn::PromoteTo(DI(), hn::LoadU(d16, at)));
    storeUnit16(hn::Add(hn::MulSub(stored, hn::Set(d, 1 / kForwardScale), hn::Set(d, 0.5f)), v), at);
  }
};

// The vertical pass over one band by itself: its levels decoded one sample at a time into scratch,
// filtered there, stored. For the end of a row, images with alpha (colour weighted by it, so
// transparent pixels lend no colour) and the small kernel. Bands start on a pixel, as kBandSamples is
// a multiple of 4.
void verticalBandAlone(const Plan& p, int first, float* scratch) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const int H = p.height, C = p.bands;
  const std::size_t rowLength = static_cast<std::size_t>(p.width) * C;
  const int samples = static_cast<int>(std::min<std::size_t>(kBandSamples, rowLength - first));
  float* in = scratch;
  float* out = scratch + static_cast<std::size_t>(H) * kBandSamples;
  std::uint16_t* between = p.between + first;  // the stride leaves room for a whole band
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* levels = p.src + y * rowLength + first;
    float* row = in + static_cast<std::size_t>(y) * kBandSamples;
    for (int j = 0; j < samples; ++j) {
      float v = p.toLinear[levels[j]];
      if (C == 4) v = j % 4 == 3 ? levels[j] * (1.f / 255) : v * (levels[j - j % 4 + 3] * (1.f / 255));
      row[j] = v;
    }
    std::fill(row + samples, row + kBandSamples, 0.f);
  }
  filterSteps(*p.filter, in, out, H, kBandSamples);
  for (int y = 0; y < H; ++y) {
    for (std::size_t j = 0; j < kBandSamples; j += N) {
      storeUnit16(hn::LoadU(d, out + static_cast<std::size_t>(y) * kBandSamples + j), between + y * p.stride + j);
    }
  }
}

// Rows the vertical pass takes at a time: their levels stay in the core's cache while every band of
// the chunk runs down them, and so few pages are under way that the processor's cache of page
// translations holds them all.
constexpr int kStripeRows = 64;

// The recursive filter down samples start .. end - 1 (whole bands) of every row, from `x` (rows fetched
// ahead going down) and `up` (going up) into Plan::between's layout at `y`: a stripe of rows at a
// time, each column's state kept in scratch from one stripe to the next.
template <class Source, class Sink>
HWY_INLINE void verticalStripes(const Filter& f, const Source& x, const Source& up, const Sink& y, int H,
                                std::size_t start, std::size_t end, float* scratch) {
  const std::size_t N = hn::Lanes(DF());
  const Coefficients k(f);
  const Filter::Section& A = f.sections[0];
  const Filter::Section& B = f.sections[1];
  constexpr std::size_t pitch = kChunkSamples;
  for (int y0 = 0; y0 < H; y0 += kStripeRows) {
    const int y1 = std::min(H, y0 + kStripeRows);
    for (std::size_t o = start; o < end; o += 2 * N) {
      Chains<2> c;
      float* saved = scratch + (o - start);
      if (y0 == 0) {
        c.start([&](int i) { return x(0, o + i * N); }, A.forwardGain, B.forwardGain);
      } else {
        c.load(saved, pitch);
      }
      c.forward(k, x, y, y0, y1, o);
      c.save(saved, pitch);
    }
  }
  for (int y1 = H; y1 > 0; y1 -= kStripeRows) {
    const int y0 = std::max(0, y1 - kStripeRows);
    for (std::size_t o = start; o < end; o += 2 * N) {
      Chains<2> c;
      float* saved = scratch + (o - start);
      if (y1 == H) {
        c.start([&](int i) { return up(H - 1, o + i * N); }, A.backwardGain, B.backwardGain);
      } else {
        c.load(saved, pitch);
      }
      c.backward(k, up, y, y0, y1, o);
      c.save(saved, pitch);
    }
  }
}

void VerticalChunk(const Plan& p, int first, float* scratch) {
  const int H = p.height;
  const std::size_t rowLength = static_cast<std::size_t>(p.width) * p.bands;
  const std::size_t start = static_cast<std::size_t>(first);
  const std::size_t end = std::min<std::size_t>(start + kChunkSamples, rowLength);
  // Whole bands of colour without alpha take the fast way: decoded as the filter asks for them.
  const std::size_t fastEnd =
      p.bands == 3 && p.filter->recursive ? start + (end - start) / kBandSamples * kBandSamples : start;
  if (fastEnd > start) {
    const FromLevels x{p.src, rowLength, H, kFetchAhead}, up{p.src, rowLength, H, -kFetchAhead};
    verticalStripes(*p.filter, x, up, ToBetween{p.between, p.stride}, H, start, fastEnd, scratch);
  }
  for (std::size_t band = fastEnd; band < end; band += kBandSamples) {
    verticalBandAlone(p, static_cast<int>(band), scratch + 6 * kChunkSamples);
  }
}

#if HWY_TARGET != HWY_SCALAR
// Each 8x8 block of 16-bit values in `rows` (one per 128 bits of the vectors) turned about its
// diagonal.
template <class D16>
HWY_INLINE void transpose8x8(D16 d16, hn::Vec<D16> rows[8]) {
  const hn::Repartition<std::uint32_t, D16> d32;
  const hn::Repartition<std::uint64_t, D16> d64;
  hn::Vec<decltype(d32)> pairs[8];
  for (int i = 0; i < 4; ++i) {
    pairs[2 * i] = hn::BitCast(d32, hn::InterleaveLower(d16, rows[2 * i], rows[2 * i + 1]));
    pairs[2 * i + 1] = hn::BitCast(d32, hn::InterleaveUpper(d16, rows[2 * i], rows[2 * i + 1]));
  }
  // pairs[0]: columns 0-3 of rows 0 and 1; pairs[1]: columns 4-7; pairs[2], pairs[3]: rows 2 and 3 ...
  hn::Vec<decltype(d64)> quads[8];
  for (int half = 0; half < 2; ++half) {
    const int r = 4 * half;
    quads[r] = hn::BitCast(d64, hn::InterleaveLower(d32, pairs[r], pairs[r + 2]));      // columns 0, 1
    quads[r + 1] = hn::BitCast(d64, hn::InterleaveUpper(d32, pairs[r], pairs[r + 2]));  // columns 2, 3
    quads[r + 2] = hn::BitCast(d64, hn::InterleaveLower(d32, pairs[r + 1], pairs[r + 3]));  // 4, 5
    quads[r + 3] = hn::BitCast(d64, hn::InterleaveUpper(d32, pairs[r + 1], pairs[r + 3]));  // 6, 7
  }
  for (int c = 0; c < 4; ++c) {
    rows[2 * c] = hn::BitCast(d16, hn::InterleaveLower(d64, quads[c], quads[c + 4]));
    rows[2 * c + 1] = hn::BitCast(d16, hn::InterleaveUpper(d64, quads[c], quads[c + 4]));
  }
}
#endif

// On vector units of 256 bits or more, both halves of a band's 16 rows turn at once: rows r and r + 8
// side by side in one vector.
#undef BLUR_BOTH_HALVES_AT_ONCE
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
#define BLUR_BOTH_HALVES_AT_ONCE 1
#else
#define BLUR_BOTH_HALVES_AT_ONCE 0
#endif

// Samples of `rows` rows from `from` (`stride` values apart) into `turned`, sample s of row r at
// [s * kRowsPerBand + r]: the rows side by side. Rows past the last repeat it (their results are
// dropped); `blocks` blocks of 8 samples a row, within the stride.
HWY_INLINE void turnRowsIn(const std::uint16_t* from, std::size_t stride, int rows, std::size_t blocks,
                           std::uint16_t* turned) {
  constexpr std::size_t R = kRowsPerBand;
  static_assert(R == 16, "a band is two blocks of 8 rows");
  auto row = [&](int r) { return from + std::min(r, rows - 1) * stride; };
#if HWY_TARGET == HWY_SCALAR
  for (std::size_t r = 0; r < R; ++r) {
    const std::uint16_t* from = row(static_cast<int>(r));
    for (std::size_t s = 0; s < blocks * 8; ++s) turned[s * R + r] = from[s];
  }
#else
  const hn::FixedTag<std::uint16_t, 8> d16;
#if BLUR_BOTH_HALVES_AT_ONCE
  const hn::FixedTag<std::uint16_t, 16> dw;
  hn::Vec<decltype(dw)> block[8];
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int r = 0; r < 8; ++r) {
      const std::uint16_t* upper = row(r) + b * 8;
      const std::uint16_t* lower = row(r + 8) + b * 8;
      // Sixteen rows at once are more streams than the hardware follows by itself.
      if (b % 4 == 0) {
        hwy::Prefetch(upper + 64);
        hwy::Prefetch(lower + 64);
      }
      block[r] = hn::Combine(dw, hn::LoadU(d16, lower), hn::LoadU(d16, upper));
    }
    transpose8x8(dw, block);
    for (int s = 0; s < 8; ++s) hn::StoreU(block[s], dw, turned + (b * 8 + s) * R);
  }
#else
  hn::Vec<decltype(d16)> block[8];
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t half = 0; half < R; half += 8) {
      for (int r = 0; r < 8; ++r) {
        const std::uint16_t* from = row(static_cast<int>(half) + r) + b * 8;
        if (b % 4 == 0) hwy::Prefetch(from + 64);
        block[r] = hn::LoadU(d16, from);
      }
      transpose8x8(d16, block);
      for (int s = 0; s < 8; ++s) hn::StoreU(block[s], d16, turned + (b * 8 + s) * R + half);
    }
  }
#endif
#endif
}

// Up to 8 levels into a row: the last block of a row may be partly past its end.
template <class D8>
HWY_INLINE void storeLevels(D8 d8, hn::Vec<D8> levels, std::uint8_t* to, std::size_t count) {
  if (count == 8) return hn::StoreU(levels, d8, to);
  std::uint8_t bytes[8];
  hn::StoreU(levels, d8, bytes);
  std::memcpy(to, bytes, count);
}

// The levels in `turned` (as turnRowsIn lays them out) back into the rows of the image.
HWY_INLINE void turnRowsOut(const Plan& p, int first, int rows, std::size_t blocks, const std::uint16_t* turned) {
  constexpr std::size_t R = kRowsPerBand;
  const std::size_t rowLength = static_cast<std::size_t>(p.width) * p.bands;
  auto row = [&](int r) { return p.dst + (first + r) * rowLength; };
#if HWY_TARGET == HWY_SCALAR
  (void)blocks;
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* to = row(r);
    for (std::size_t s = 0; s < rowLength; ++s) to[s] = static_cast<std::uint8_t>(turned[s * R + r]);
  }
#else
  const hn::FixedTag<std::uint8_t, 8> d8;
#if BLUR_BOTH_HALVES_AT_ONCE
  const hn::FixedTag<std::uint16_t, 16> dw;
  const hn::FixedTag<std::int16_t, 16> dwi;
  const hn::FixedTag<std::uint8_t, 16> d8w;
  hn::Vec<decltype(dw)> block[8];
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t start = b * 8, count = std::min<std::size_t>(8, rowLength - start);
    for (std::size_t s = 0; s < 8; ++s) {
      // Samples past the end of the row were never filled; they are turned and dropped.
      block[s] = start + s < rowLength ? hn::LoadU(dw, turned + (start + s) * R) : hn::Zero(dw);
    }
    transpose8x8(dw, block);
    for (int r = 0; r < 8 && r < rows; ++r) {
      const auto levels = hn::DemoteTo(d8w, hn::BitCast(dwi, block[r]));  // rows r and r + 8
      storeLevels(d8, hn::LowerHalf(d8, levels), row(r) + start, count);
      if (r + 8 < rows) storeLevels(d8, hn::UpperHalf(d8, levels), row(r + 8) + start, count);
    }
  }
#else
  const hn::FixedTag<std::uint16_t, 8> d16;
  const hn::FixedTag<std::int16_t, 8> dI16;
  hn::Vec<decltype(d16)> block[8];
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t start = b * 8, count = std::min<std::size_t>(8, rowLength - start);
    for (std::size_t half = 0; half < R; half += 8) {
      for (std::size_t s = 0; s < 8; ++s) {
        block[s] = start + s < rowLength ? hn::LoadU(d16, turned + (start + s) * R + half) : hn::Zero(d16);
      }
      transpose8x8(d16, block);
      for (int r = 0; r < 8 && static_cast<int>(half) + r < rows; ++r) {
        storeLevels(d8, hn::DemoteTo(d8, hn::BitCast(dI16, block[r])), row(static_cast<int>(half) + r) + start, count);
      }
    }
  }
#endif
#endif
}

// The horizontal pass's input: the rows side by side in 16 bits, as linear light.
struct FromTurned {
  const std::uint16_t* turned;
  std::size_t width;  // values a step
  HWY_INLINE VF operator()(int t, std::size_t offset) const {
    const DF d;
    const hn::Rebind<std::uint16_t, DI> d16;
    const auto v = hn::LoadU(d16, turned + static_cast<std::size_t>(t) * width + offset);
    return hn::Mul(hn::ConvertTo(d, hn::PromoteTo(DI(), v)), hn::Set(d, 1.f / 65535));
  }
};

// Its output: the forward result in scratch, then the whole sum as levels over the input it no
// longer needs (the backward direction has read step t and the steps after it).
struct ToLevels {
  float* y;
  std::uint16_t* turned;
  std::size_t width;
  HWY_INLINE void forward(int t, std::size_t offset, VF v) const {
    hn::StoreU(v, DF(), y + static_cast<std::size_t>(t) * width + offset);
  }
  HWY_INLINE void backward(int t, std::size_t offset, VF v) const {
    const hn::Rebind<std::uint16_t, DI> d16;
    const std::size_t at = static_cast<std::size_t>(t) * width + offset;
    const VF sum = hn::Add(hn::LoadU(DF(), y + at), v);
    hn::StoreU(hn::DemoteTo(d16, encodeLevels(sum)), d16, turned + at);
  }
};

void HorizontalBand(const Plan& p, int first, float* scratch) {
  const DF d;
  const hn::Rebind<std::uint16_t, DI> d16;
  const std::size_t N = hn::Lanes(d);
  constexpr std::size_t R = kRowsPerBand;
  const int W = p.width, C = p.bands;
  const int rows = std::min(kRowsPerBand, p.height - first);
  const std::size_t rowLength = static_cast<std::size_t>(W) * C;
  const std::size_t blocks = (rowLength + 7) / 8;  // of 8 samples, within the stride
  // As turned: sample s of row r at [s * R + r].
  float* in = scratch;
  float* out = in + blocks * 8 * R;
  auto* turned = reinterpret_cast<std::uint16_t*>(out + blocks * 8 * R);
  turnRowsIn(p.between + first * p.stride, p.stride, rows, blocks, turned);
  const std::size_t width = static_cast<std::size_t>(C) * R;
  if (C == 3 && p.filter->recursive) {
    // Straight from the 16-bit values and back into them as levels, in place.
    recursiveSteps(*p.filter, FromTurned{turned, width}, ToLevels{out, turned, width}, W, width);
    turnRowsOut(p, first, rows, blocks, turned);
    return;
  }
  for (std::size_t i = 0; i < rowLength * R; i += N) hn::StoreU(FromTurned{turned, 0}(0, i), d, in + i);
  filterSteps(*p.filter, in, out, W, width);
  for (int x = 0; x < W; ++x) {
    const std::size_t at = static_cast<std::size_t>(x) * C * R;
    for (std::size_t k = 0; k < R; k += N) {
      if (C == 4) {
        // Colour back from its weighting by alpha.
        const VF alpha = hn::Min(hn::Max(hn::LoadU(d, out + at + 3 * R + k), hn::Zero(d)), hn::Set(d, 1.f));
        const auto covered = alpha > hn::Zero(d);
        const VF unweight = hn::IfThenElseZero(covered, hn::Set(d, 1.f) / hn::IfThenElse(covered, alpha, hn::Set(d, 1.f)));
        for (int c = 0; c < 3; ++c) {
          const VF v = hn::Mul(hn::LoadU(d, out + at + c * R + k), unweight);
          hn::StoreU(hn::DemoteTo(d16, encodeLevels(v)), d16, turned + at + c * R + k);
        }
        hn::StoreU(hn::DemoteTo(d16, hn::NearestInt(hn::Mul(alpha, hn::Set(d, 255.f)))), d16, turned + at + 3 * R + k);
      } else {
        for (int c = 0; c < C; ++c) {
          const VF v = hn::LoadU(d, out + at + c * R + k);
          hn::StoreU(hn::DemoteTo(d16, encodeLevels(v)), d16, turned + at + c * R + k);
        }
      }
    }
  }
  turnRowsOut(p, first, rows, blocks, turned);
}

// ---------------------------------------------------------------------------------------------------
// The halved blur (see HalvedPlan).

// Sample m of the half is made of samples 2m - kHalvingMargin - 1 .. 2m - kHalvingMargin + 2 of the
// image, weighted 1 3 3 1 over 8: its centre lies at 2m + 0.5 - kHalvingMargin.
constexpr float kHalving[4] = {0.125f, 0.375f, 0.375f, 0.125f};
HWY_INLINE int firstHalvedTap(int m) { return 2 * m - kHalvingMargin - 1; }

// Pixel x of the image lies at x / 2 + 1.75 in the half: Catmull-Rom weights for a quarter and three
// quarters past a sample. An even x = 2i takes samples i .. i + 3 of the half, an odd one i + 1 .. i + 4.
static_assert(kHalvingMargin == 4, "the doubling's weights are for a margin of 4");
// The weights are n / 128 for n = -3, 29, 111, -9 (an odd x takes them the other way round); the
// doubling runs in 16-bit fixed point, the negative taps subtracted, each product the high half of
// the value times n * `scale`.
HWY_INLINE int firstDoublingTap(int x) { return x / 2 + (x & 1); }

// (29 b + 111 c - 3 a - 9 d) * scale / 65536, or 0 where the interpolation undershoots it.
template <int kScale, class V>
HWY_INLINE V doubling(V a, V b, V c, V d) {
  using T = hn::TFromV<V>;
  const hn::DFromV<V> du;
  const V inner = hn::Add(hn::MulHigh(b, hn::Set(du, static_cast<T>(29 * kScale))),
                          hn::MulHigh(c, hn::Set(du, static_cast<T>(111 * kScale))));
  const V outer = hn::Add(hn::MulHigh(a, hn::Set(du, static_cast<T>(3 * kScale))),
                          hn::MulHigh(d, hn::Set(du, static_cast<T>(9 * kScale))));
  return hn::SaturatedSub(inner, outer);
}

// Lanes(DF()) 16-bit values of linear light as floats, 0 to 1.
HWY_INLINE VF loadUnit16(const std::uint16_t* from) {
  const DF d;
  const hn::Rebind<std::uint16_t, DI> d16;
  return hn::Mul(hn::ConvertTo(d, hn::PromoteTo(DI(), hn::LoadU(d16, from))), hn::Set(d, 1.f / 65535));
}

// The half's filtered rows as the vertical pass reads them, rows fetched `ahead` as FromLevels does.
struct FromUnit16 {
  const std::uint16_t* values;
  std::size_t stride;
  int height;
  int ahead;
  HWY_INLINE VF operator()(int t, std::size_t offset) const {
    const std::uint16_t* at = values + static_cast<std::size_t>(t) * stride + offset;
    if (static_cast<unsigned>(t + ahead) < static_cast<unsigned>(height)) {
      hwy::Prefetch(at + static_cast<std::ptrdiff_t>(ahead) * static_cast<std::ptrdiff_t>(stride));
    }
    return loadUnit16(at);
  }
};

// The values of `turned` (as turnRowsIn lays them out, `length` samples a row) back into 16-bit rows
// `stride` apart; whole blocks of 8 are written, so a row must have room up to the next multiple of 8.
HWY_INLINE void turnRowsOut16(const std::uint16_t* turned, std::size_t length, int rows, std::uint16_t* to,
                              std::size_t stride) {
  constexpr std::size_t R = kRowsPerBand;
#if HWY_TARGET == HWY_SCALAR
  for (int r = 0; r < rows; ++r) {
    for (std::size_t s = 0; s < length; ++s) to[r * stride + s] = turned[s * R + r];
  }
#else
  const hn::FixedTag<std::uint16_t, 8> d16;
  hn::Vec<decltype(d16)> block[8];
  for (std::size_t start = 0; start < length; start += 8) {
    for (std::size_t half = 0; half < R; half += 8) {
      for (std::size_t s = 0; s < 8; ++s) {
        block[s] = start + s < length ? hn::LoadU(d16, turned + (start + s) * R + half) : hn::Zero(d16);
      }
      transpose8x8(d16, block);
      for (int r = 0; r < 8 && static_cast<int>(half) + r < rows; ++r) {
        hn::StoreU(block[r], d16, to + (half + r) * stride + start);
      }
    }
  }
#endif
}

// A row of `length` levels to linear light in 16 bits.
HWY_INLINE void linear16FromLevels(const std::uint8_t* levels, std::size_t length, std::uint16_t* to) {
  const std::uint16_t* table = srgb::toLinear16Table();
  std::size_t i = 0;
#if HWY_TARGET <= HWY_AVX3_DL && HWY_ARCH_X86
  const srgb::HWY_NAMESPACE::Linear16Bytes bytes(table);
  for (; i + 64 <= length; i += 64) bytes(levels + i, to + i);
#endif
#if BLUR_LINEAR_BY_LOOKUP
  const srgb::HWY_NAMESPACE::Linear16Table lookUp(table);
  const hn::FixedTag<std::uint16_t, 32> d16;
  for (; i + 32 <= length; i += 32) hn::StoreU(lookUp(levels + i), d16, to + i);
#else
  const std::size_t N = hn::Lanes(DF());
  for (; i + N <= length; i += N) storeUnit16(decodeLevels(levels + i), to + i);
#endif
  for (; i < length; ++i) to[i] = table[levels[i]];
}

// (a + 3 b + 3 c + d) / 8 of 16-bit values, in three rounded averages.
template <class V>
HWY_INLINE V halving(V a, V b, V c, V d) {
  const V outer = hn::AverageRound(a, d), inner = hn::AverageRound(b, c);
  return hn::AverageRound(hn::AverageRound(outer, inner), inner);
}

// The filter's output in place of its 16-bit input: the forward result in `y`, then the whole sum
// over the input it no longer needs (as ToLevels, but linear light in 16 bits).
struct ToUnit16 {
  float* y;
  std::uint16_t* values;
  std::size_t width;
  HWY_INLINE void forward(int t, std::size_t offset, VF v) const {
    hn::StoreU(v, DF(), y + static_cast<std::size_t>(t) * width + offset);
  }
  HWY_INLINE void backward(int t, std::size_t offset, VF v) const {
    const std::size_t at = static_cast<std::size_t>(t) * width + offset;
    storeUnit16(hn::Add(hn::LoadU(DF(), y + at), v), values + at);
  }
};

// Room for a row of `length` 16-bit values: whole vectors of them, and whole blocks of 8.
HWY_INLINE std::size_t rowRoom(std::size_t length) { return (length + 63) / 64 * 64; }

// Rows of the image ahead of the one being decoded that HalvedRows fetches.
constexpr int kReadAheadRows = 4;

void HalvedRows(const HalvedPlan& p, int first, float* scratch) {
  const DF d;
  const hn::Rebind<std::uint16_t, DI> d16;
  const hn::ScalableTag<std::uint16_t> dw;
  const std::size_t N = hn::Lanes(d), NW = hn::Lanes(dw);
  constexpr std::size_t R = kRowsPerBand;
  const int rows = std::min<int>(R, p.halfHeight - first);
  const std::size_t length = static_cast<std::size_t>(p.width) * 3, halfLength = static_cast<std::size_t>(p.halfWidth) * 3;
  const std::size_t room = rowRoom(length);
  // The image's rows the band reaches, each decoded once; then the band's rows of the half.
  const int reached = 2 * rows + 2;
  auto* decoded = reinterpret_cast<std::uint16_t*>(scratch);
  std::uint16_t* halvedDown = decoded + reached * room;
  std::uint16_t* turned = halvedDown + R * room;
  auto* halfTurned = turned + R * room;  // the half's rows, turned as `turned`
  auto* forward = reinterpret_cast<float*>(halfTurned + rowRoom(halfLength) * R);
  const int top = firstHalvedTap(first);
  for (int k = 0; k < reached; ++k) {
    const int y = std::clamp(top + k, 0, p.height - 1);
    // The rows a few ahead fetched meanwhile: the levels come straight from memory, read once.
    const std::uint8_t* ahead = p.src + static_cast<std::size_t>(std::min(y + kReadAheadRows, p.height - 1)) * length;
    for (std::size_t i = 0; i < length; i += 64) hwy::Prefetch(ahead + i);
    linear16FromLevels(p.src + static_cast<std::size_t>(y) * length, length, decoded + k * room);
  }
  // Down the columns: each row of the half from four rows of the image, border rows repeated.
  for (int r = 0; r < rows; ++r) {
    const std::uint16_t* from = decoded + 2 * r * room;
    std::uint16_t* to = halvedDown + r * room;
    for (std::size_t i = 0; i < length; i += NW) {
      hn::StoreU(halving(hn::LoadU(dw, from + i), hn::LoadU(dw, from + room + i), hn::LoadU(dw, from + 2 * room + i),
                         hn::LoadU(dw, from + 3 * room + i)),
                 dw, to + i);
    }
  }
  turnRowsIn(halvedDown, room, rows, (length + 7) / 8, turned);
  // Along the rows, now side by side in the lanes: each step of the half from four of the image.
  for (int m = 0; m < p.halfWidth; ++m) {
    std::size_t tap[4];
    for (int k = 0; k < 4; ++k) tap[k] = static_cast<std::size_t>(std::clamp(firstHalvedTap(m) + k, 0, p.width - 1)) * 3 * R;
    for (std::size_t q = 0; q < 3 * R; q += N) {
      const auto v = halving(hn::LoadU(d16, turned + tap[0] + q), hn::LoadU(d16, turned + tap[1] + q),
                             hn::LoadU(d16, turned + tap[2] + q), hn::LoadU(d16, turned + tap[3] + q));
      hn::StoreU(v, d16, halfTurned + static_cast<std::size_t>(m) * 3 * R + q);
    }
  }
  // Filtered in place, as the horizontal pass does.
  recursiveSteps(*p.filter, FromTurned{halfTurned, 3 * R}, ToUnit16{forward, halfTurned, 3 * R}, p.halfWidth, 3 * R);
  turnRowsOut16(halfTurned, halfLength, rows, p.along + static_cast<std::size_t>(first) * p.halfStride, p.halfStride);
}

// The vertical pass's output for the half: as ToBetween, but the whole sum stored as sRGB levels in
// steps of 1/256, so that the encoding is done on a quarter of the samples and the doubling
// interpolates levels: across a blur this wide, light and levels interpolate alike.
struct ToHalvedLevels {
  ToBetween between;
  HWY_INLINE void forward(int t, std::size_t offset, VF v) const { between.forward(t, offset, v); }
  HWY_INLINE void backward(int t, std::size_t offset, VF v) const {
    const DF d;
    const hn::Rebind<std::uint16_t, DI> d16;
    std::uint16_t* at = between.between + static_cast<std::size_t>(t) * between.stride + offset;
    if (t >= kFetchAhead) hwy::Prefetch(at - kFetchAhead * between.stride);
    const VF stored = hn::ConvertTo(d, hn::PromoteTo(DI(), hn::LoadU(d16, at)));
    const VF sum = hn::Add(hn::MulSub(stored, hn::Set(d, 1 / ToBetween::kForwardScale), hn::Set(d, 0.5f)), v);
    const VF levels = srgb::HWY_NAMESPACE::levelsFromLinear(d, sum);
    hn::StoreU(roundedTo16(hn::Mul(levels, hn::Set(d, 256.f))), d16, at);
  }
};

void HalvedColumns(const HalvedPlan& p, int first, float* scratch) {
  const std::size_t start = static_cast<std::size_t>(first);
  const std::size_t end = std::min<std::size_t>(start + kChunkSamples, p.halfStride);
  const FromUnit16 x{p.along, p.halfStride, p.halfHeight, kFetchAhead}, up{p.along, p.halfStride, p.halfHeight, -kFetchAhead};
  verticalStripes(*p.filter, x, up, ToHalvedLevels{{p.down, p.halfStride}}, p.halfHeight, start, end, scratch);
}

void DoubledRows(const HalvedPlan& p, int first, float* scratch) {
  const hn::ScalableTag<std::uint16_t> dw;
  const std::size_t NW = hn::Lanes(dw);
  constexpr std::size_t R = kRowsPerBand;
  const int rows = std::min<int>(R, p.height - first);
  const std::size_t length = static_cast<std::size_t>(p.width) * 3, halfLength = static_cast<std::size_t>(p.halfWidth) * 3;
  const std::size_t halfRoom = rowRoom(halfLength);
  auto* doubledDown = reinterpret_cast<std::uint16_t*>(scratch);
  std::uint16_t* turned = doubledDown + R * halfRoom;
  std::uint16_t* levels = turned + R * halfRoom;
  // Down the columns: each row of the image from four of the half, an even row and the odd one after
  // it from the same five (first is even). Levels in steps of 1/256 in, 1/128 out: room for the
  // interpolation's overshoot above 255.
  for (int r = 0; r < rows; r += 2) {
    const int y = first + r;
    const std::uint16_t* from[5];
    for (int k = 0; k < 5; ++k) {
      from[k] = p.down + static_cast<std::size_t>(std::clamp(firstDoublingTap(y) + k, 0, p.halfHeight - 1)) * p.halfStride;
    }
    std::uint16_t* even = doubledDown + r * halfRoom;
    std::uint16_t* odd = even + halfRoom;  // made but unused when it is past the last row
    // The half's rows have room past their samples (halfStride), so whole vectors are read.
    for (std::size_t i = 0; i < halfLength; i += NW) {
      hn::Vec<decltype(dw)> v[5];
      for (int k = 0; k < 5; ++k) v[k] = hn::LoadU(dw, from[k] + i);
      hn::StoreU(doubling<256>(v[0], v[1], v[2], v[3]), dw, even + i);
      hn::StoreU(doubling<256>(v[4], v[3], v[2], v[1]), dw, odd + i);
    }
  }
  turnRowsIn(doubledDown, halfRoom, rows, (halfLength + 7) / 8, turned);
  // Along the rows, side by side in the lanes, and rounded to levels (above 255 the demote to 8 bits
  // saturates). At most 16 lanes, so that a step's 3 * R values are whole vectors.
  const hn::CappedTag<std::uint16_t, R> dq;
  const std::size_t NQ = hn::Lanes(dq);
  const auto half = hn::Set(dq, 64);
  for (int x = 0; x < p.width; ++x) {
    std::size_t tap[4];
    for (int k = 0; k < 4; ++k) {
      tap[k] = static_cast<std::size_t>(std::clamp(firstDoublingTap(x) + k, 0, p.halfWidth - 1)) * 3 * R;
    }
    if (x & 1) {
      std::swap(tap[0], tap[3]);
      std::swap(tap[1], tap[2]);
    }
    for (std::size_t q = 0; q < 3 * R; q += NQ) {
      const auto v = doubling<512>(hn::LoadU(dq, turned + tap[0] + q), hn::LoadU(dq, turned + tap[1] + q),
                                   hn::LoadU(dq, turned + tap[2] + q), hn::LoadU(dq, turned + tap[3] + q));
      hn::StoreU(hn::ShiftRight<7>(hn::Add(v, half)), dq, levels + static_cast<std::size_t>(x) * 3 * R + q);
    }
  }
  Plan image{};
  image.dst = p.dst;
  image.width = p.width;
  image.height = p.height;
  image.bands = 3;
  turnRowsOut(image, first, rows, (length + 7) / 8, levels);
}

}  // namespace HWY_NAMESPACE
}  // namespace imaging::blur
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imaging::blur {

HWY_EXPORT(VerticalChunk);
HWY_EXPORT(HorizontalBand);
HWY_EXPORT(HalvedRows);
HWY_EXPORT(HalvedColumns);
HWY_EXPORT(DoubledRows);

std::size_t scratchFloats(const Plan& plan) {
  const std::size_t vertical = 6 * kChunkSamples + 2 * static_cast<std::size_t>(plan.height) * kBandSamples;
  const std::size_t rowLength = static_cast<std::size_t>(plan.width) * plan.bands;
  const std::size_t padded = (rowLength + 7) / 8 * 8 * kRowsPerBand;
  const std::size_t horizontal = 2 * padded + padded / 2;  // two of floats, one of 16-bit values
  return std::max(vertical, horizontal);
}

std::size_t halvedScratchFloats(const HalvedPlan& plan) {
  constexpr std::size_t R = kRowsPerBand;
  auto room = [](std::size_t length) { return (length + 63) / 64 * 64; };  // as rowRoom
  const std::size_t length = static_cast<std::size_t>(plan.width) * 3, halfLength = static_cast<std::size_t>(plan.halfWidth) * 3;
  // 16-bit values count half a float.
  const std::size_t rows = ((2 * R + 2) + 2 * R) * room(length) / 2 + room(halfLength) * R / 2 + halfLength * R;
  // The last step's last vector may reach a vector past the levels.
  const std::size_t doubled = (2 * R * room(halfLength) + R * room(length)) / 2 + 64;
  return std::max({rows, doubled, static_cast<std::size_t>(6 * kChunkSamples)});
}

void halvedRows(const HalvedPlan& plan, int first, float* scratch) {
  HWY_DYNAMIC_DISPATCH(HalvedRows)(plan, first, scratch);
}

void halvedColumns(const HalvedPlan& plan, int first, float* scratch) {
  HWY_DYNAMIC_DISPATCH(HalvedColumns)(plan, first, scratch);
}

void doubledRows(const HalvedPlan& plan, int first, float* scratch) {
  HWY_DYNAMIC_DISPATCH(DoubledRows)(plan, first, scratch);
}

void verticalChunk(const Plan& plan, int first, float* scratch) {
  HWY_DYNAMIC_DISPATCH(VerticalChunk)(plan, first, scratch);
}

void horizontalBand(const Plan& plan, int first, float* scratch) {
  HWY_DYNAMIC_DISPATCH(HorizontalBand)(plan, first, scratch);
}

}  // namespace imaging::blur
#endif
