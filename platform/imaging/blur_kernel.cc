#include "platform/imaging/blur_kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/blur_kernel.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/srgb_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imaging::blur {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::CappedTag<float, 16>;
using VF = hn::Vec<DF>;

using D16 = hn::ScalableTag<std::uint16_t>;

// Linear light in 16 bits (0 to 65535) between the passes and in the ring of decoded rows: steps of
// 1/65535 land within a few hundredths of a level even in the darkest levels, and twice as many
// samples fit a vector and a cache line as with floats.
constexpr float kUnit = 65535.f;

// Rows filtered down at a time, a strip of columns after another: the strip of the rows they reach
// stays in the core's first cache while they are filtered, where whole rows would not.
constexpr int kBlockRows = 16;
constexpr std::size_t kStripSamples = 512;

// Rows of the image ahead of the one being decoded that are fetched meanwhile.
constexpr int kReadAheadRows = 4;

// Where each part of the scratch lies, in 16-bit values: the ring of decoded rows (those a block
// reaches), the block's rows filtered down (each with the border repeated `reach` pixels on each
// side, and room for a last whole vector), one row filtered along, its levels.
struct KernelScratch {
  std::size_t rowLength, ringRows, ringPitch, padded;
  KernelScratch(const Plan& p, int reach)
      : rowLength(static_cast<std::size_t>(p.width) * p.bands),
        ringRows(kBlockRows + 2 * static_cast<std::size_t>(reach)),
        ringPitch((rowLength + 2 * hn::MaxLanes(D16())) / hn::MaxLanes(D16()) * hn::MaxLanes(D16())),
        padded(rowLength + 2 * static_cast<std::size_t>(reach) * p.bands + 2 * hn::MaxLanes(D16())) {}
  std::size_t ringValues() const { return ringRows * ringPitch; }
  std::size_t values() const { return ringValues() + (kBlockRows + 1) * padded + ringPitch; }
  std::size_t floats() const { return (values() + 1) / 2 + 1; }
};

// The longest kernel's side (4 standard deviations, see gaussianBlur's filter) of any that takes this
// way.
constexpr int kMaxReach = static_cast<int>(4 * kRecursiveFromSigma) + 1;

// The kernel's reach and the bands fixed when compiled, so that every loop over the taps unrolls and
// every step along the row is a constant. The sums run in 16-bit fixed point: each weight times 65536
// (the two sides' pair averaged first, so twice the weight, still below 1), the high half of each
// product kept.
template <int kReach>
void kernelRowsOf(const Plan& p, int first, int rows, float* scratch) {
  const DF d;
  const hn::Rebind<std::uint8_t, DF> d8;
  const hn::Rebind<std::uint16_t, DF> d16;  // as many 16-bit values as floats
  const hn::RebindToSigned<DF> di;
  const D16 dw;
  const std::size_t N = hn::Lanes(d), NW = hn::Lanes(dw);
  constexpr int reach = kReach;
  constexpr int C = 3;
  const int H = p.height;
  const int last = std::min(H, first + rows);
  const KernelScratch layout(p, reach);
  const std::size_t rowLength = layout.rowLength, ringPitch = layout.ringPitch;
  std::uint16_t weight[reach + 1];
  for (int i = 0; i <= reach; ++i) {
    const double w = (i == 0 ? 1 : 2) * static_cast<double>(p.filter->kernel[static_cast<std::size_t>(i)]);
    weight[i] = static_cast<std::uint16_t>(std::min(65535.0, std::round(w * 65536)));
  }
  auto* ring = reinterpret_cast<std::uint16_t*>(scratch);
  std::uint16_t* down = ring + layout.ringValues();
  std::uint16_t* along = down + kBlockRows * layout.padded;
  auto* levels = reinterpret_cast<std::uint8_t*>(along + layout.padded);
  // Ring slot of row y (rows outside the image repeat the border one).
  auto slot = [&](int y) {
    return ring + static_cast<std::size_t>((y + 2 * (reach + 1) * H) % layout.ringRows) * ringPitch;
  };
  const std::uint16_t* toLinear16 = srgb::toLinear16Table();
#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
  const srgb::HWY_NAMESPACE::Linear16Table lookup(toLinear16);
#endif
#if HWY_TARGET <= HWY_AVX3_DL && HWY_ARCH_X86
  const srgb::HWY_NAMESPACE::Linear16Bytes bytes(toLinear16);
#endif
  auto decodeRow = [&](int y) {
    const std::uint8_t* from = p.src + static_cast<std::size_t>(std::clamp(y, 0, H - 1)) * rowLength;
    std::uint16_t* to = slot(y);
    // The rows a few ahead fetched meanwhile: the levels come straight from memory, read once.
    const std::uint8_t* ahead = p.src + static_cast<std::size_t>(std::clamp(y + kReadAheadRows, 0, H - 1)) * rowLength;
    for (std::size_t i = 0; i < rowLength; i += 64) hwy::Prefetch(ahead + i);
    std::size_t s = 0;
#if HWY_TARGET <= HWY_AVX3_DL && HWY_ARCH_X86
    for (; s + 64 <= rowLength; s += 64) bytes(from + s, to + s);
#endif
#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
    for (; s + 32 <= rowLength; s += 32) _mm512_storeu_si512(to + s, lookup(from + s).raw);
#else
    for (; s + N <= rowLength; s += N) {
      const VF linear = srgb::HWY_NAMESPACE::decodeLevels(d, from + s);
      hn::StoreU(hn::DemoteTo(d16, hn::NearestInt(hn::Mul(linear, hn::Set(d, kUnit)))), d16, to + s);
    }
#endif
    for (; s < rowLength; ++s) to[s] = toLinear16[from[s]];
  };
  // The kernel over 2 reach + 1 values `step` apart around `at`.
  auto filtered = [&](const std::uint16_t* const* above, const std::uint16_t* const* below, std::size_t s) {
    auto sum = hn::MulHigh(hn::LoadU(dw, above[0] + s), hn::Set(dw, weight[0]));
    for (int i = 1; i <= reach; ++i) {
      const auto pair = hn::AverageRound(hn::LoadU(dw, above[i] + s), hn::LoadU(dw, below[i] + s));
      sum = hn::SaturatedAdd(sum, hn::MulHigh(pair, hn::Set(dw, weight[i])));
    }
    return sum;
  };
  const srgb::HWY_NAMESPACE::Unit16Encoder<DF> encoder(d);
  for (int y = first - reach; y < first + reach; ++y) decodeRow(y);
  const std::size_t margin = static_cast<std::size_t>(reach) * C;
  const std::uint16_t* above[kMaxReach + 1];
  const std::uint16_t* below[kMaxReach + 1];
  for (int y0 = first; y0 < last; y0 += kBlockRows) {
    const int y1 = std::min(last, y0 + kBlockRows);
    for (int y = y0 + reach; y < y1 + reach; ++y) decodeRow(y);
    // The ring's rows the block reaches, found once for every strip (a division each).
    const std::uint16_t* reached[kBlockRows + 2 * kMaxReach];
    for (int k = 0; k < y1 - y0 + 2 * reach; ++k) reached[k] = slot(y0 - reach + k);
    // Down the columns.
    for (std::size_t s0 = 0; s0 < rowLength; s0 += kStripSamples) {
      const std::size_t s1 = std::min(rowLength, s0 + kStripSamples);
      for (int y = y0; y < y1; ++y) {
        const std::uint16_t* const* centre = reached + (y - y0 + reach);
        for (int i = 0; i <= reach; ++i) {
          above[i] = centre[-i];
          below[i] = centre[i];
        }
        std::uint16_t* row = down + static_cast<std::size_t>(y - y0) * layout.padded + margin;
        for (std::size_t s = s0; s < s1; s += NW) hn::StoreU(filtered(above, below, s), dw, row + s);
      }
    }
    for (int y = y0; y < y1; ++y) {
      std::uint16_t* start = down + static_cast<std::size_t>(y - y0) * layout.padded;
      std::uint16_t* row = start + margin;
      // The border pixel repeated on each side.
      for (std::size_t j = 0; j < margin; ++j) {
        start[j] = row[j % C];
        row[rowLength + j] = row[rowLength - C + j % C];
      }
      // Along the row.
      for (int i = 0; i <= reach; ++i) {
        above[i] = row - static_cast<std::size_t>(i) * C;
        below[i] = row + static_cast<std::size_t>(i) * C;
      }
      for (std::size_t s = 0; s < rowLength; s += NW) hn::StoreU(filtered(above, below, s), dw, along + s);
      // Back into levels, straight into the image but for a last vector that would pass the row's end.
      std::uint8_t* out = p.dst + static_cast<std::size_t>(y) * rowLength;
      auto encode = [&](std::size_t s) {
        const VF linear = hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(d16, along + s)));
#if HWY_TARGET <= HWY_AVX3 && HWY_ARCH_X86
        // Levels from 0 to about 255 need neither NearestInt's care for overflow nor packs and a
        // permute: one rounding conversion, one narrowing that saturates.
        const __m512i rounded = _mm512_max_epi32(_mm512_cvtps_epi32(encoder.unrounded(d, linear).raw), _mm512_setzero_si512());
        return hn::Vec128<std::uint8_t>{_mm512_cvtusepi32_epi8(rounded)};
#else
        return hn::DemoteTo(d8, encoder(d, linear));
#endif
      };
      std::size_t s = 0;
      for (; s + N <= rowLength; s += N) hn::StoreU(encode(s), d8, out + s);
      if (s < rowLength) {
        hn::StoreU(encode(s), d8, levels);
        std::memcpy(out + s, levels, rowLength - s);
      }
    }
  }
}

template <int... kReaches>
void kernelRowsFor(int reach, std::integer_sequence<int, kReaches...>, const Plan& p, int first, int rows,
                   float* scratch) {
  ((reach == kReaches ? kernelRowsOf<kReaches + 1>(p, first, rows, scratch) : void()), ...);
}

void KernelRows(const Plan& p, int first, int rows, float* scratch) {
  const int reach = static_cast<int>(p.filter->kernel.size()) - 1;
  // Not a kernel this pass is for otherwise.
  if (p.bands != 3 || reach < 1 || reach > kMaxReach) return;
  // Reaches 1 to kMaxReach, as 0 to kMaxReach - 1.
  kernelRowsFor(reach - 1, std::make_integer_sequence<int, kMaxReach>(), p, first, rows, scratch);
}

std::size_t KernelScratchFloats(const Plan& p) {
  return KernelScratch(p, static_cast<int>(p.filter->kernel.size()) - 1).floats();
}

}  // namespace HWY_NAMESPACE
}  // namespace imaging::blur
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imaging::blur {

HWY_EXPORT(KernelRows);
HWY_EXPORT(KernelScratchFloats);

std::size_t kernelScratchFloats(const Plan& plan) { return HWY_DYNAMIC_DISPATCH(KernelScratchFloats)(plan); }

void kernelRows(const Plan& plan, int first, int rows, float* scratch) {
  HWY_DYNAMIC_DISPATCH(KernelRows)(plan, first, rows, scratch);
}

}  // namespace imaging::blur
#endif
