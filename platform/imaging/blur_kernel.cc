#include "platform/imaging/blur_kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/blur_kernel.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/srgb_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace imaging::blur {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::CappedTag<float, 16>;
using VF = hn::Vec<DF>;

// Where each part of the scratch lies: the ring of decoded rows, one row filtered down (with the
// border repeated `reach` pixels on each side, and room for a last whole vector), the row's levels.
struct KernelScratch {
  std::size_t rowLength, ringRows, padded;
  KernelScratch(const Plan& p, int reach)
      : rowLength(static_cast<std::size_t>(p.width) * p.bands),
        ringRows(2 * static_cast<std::size_t>(reach) + 1),
        padded(rowLength + 2 * static_cast<std::size_t>(reach) * p.bands + 2 * hn::MaxLanes(DF())) {}
  std::size_t ringFloats() const { return ringRows * (rowLength + hn::MaxLanes(DF())); }
  std::size_t floats() const { return ringFloats() + padded + (rowLength + hn::MaxLanes(DF())) / 4 + 1; }
};

// The longest kernel's side (4 standard deviations, see gaussianBlur's filter) of any that takes this
// way.
constexpr int kMaxReach = static_cast<int>(4 * kRecursiveFromSigma) + 1;

// The kernel's reach and the bands fixed when compiled, so that every loop over the taps unrolls and
// every step along the row is a constant.
template <int kReach>
void kernelRowsOf(const Plan& p, int first, int rows, float* scratch) {
  const DF d;
  const hn::Rebind<std::uint8_t, DF> d8;
  const std::size_t N = hn::Lanes(d);
  const float* k = p.filter->kernel.data();
  constexpr int reach = kReach;
  constexpr int C = 3;
  const int H = p.height;
  const int last = std::min(H, first + rows);
  const KernelScratch layout(p, reach);
  const std::size_t rowLength = layout.rowLength, ringPitch = rowLength + hn::MaxLanes(DF());
  float* ring = scratch;
  float* down = ring + layout.ringFloats();
  auto* levels = reinterpret_cast<std::uint8_t*>(down + layout.padded);
  // Ring slot of row y (rows outside the image repeat the border one).
  auto slot = [&](int y) { return ring + static_cast<std::size_t>((y + 2 * (reach + 1) * H) % layout.ringRows) * ringPitch; };
  auto decodeRow = [&](int y) {
    const std::uint8_t* from = p.src + static_cast<std::size_t>(std::clamp(y, 0, H - 1)) * rowLength;
    float* to = slot(y);
    std::size_t s = 0;
    for (; s + N <= rowLength; s += N) hn::StoreU(srgb::HWY_NAMESPACE::decodeLevels(d, from + s), d, to + s);
    for (; s < rowLength; ++s) to[s] = p.toLinear[from[s]];
  };
  for (int y = first - reach; y < first + reach; ++y) decodeRow(y);
  const std::size_t margin = static_cast<std::size_t>(reach) * C;
  float* row = down + margin;
  for (int y = first; y < last; ++y) {
    decodeRow(y + reach);
    // Down the columns, the kernel's two sides added first.
    const float* above[kMaxReach + 1];
    const float* below[kMaxReach + 1];
    for (int i = 0; i <= reach; ++i) {
      above[i] = slot(y - i);
      below[i] = slot(y + i);
    }
    for (std::size_t s = 0; s < rowLength; s += N) {
      VF sum = hn::Mul(hn::LoadU(d, above[0] + s), hn::Set(d, k[0]));
      for (int i = 1; i <= reach; ++i) {
        sum = hn::MulAdd(hn::Add(hn::LoadU(d, above[i] + s), hn::LoadU(d, below[i] + s)), hn::Set(d, k[i]), sum);
      }
      hn::StoreU(sum, d, row + s);
    }
    // The border pixel repeated on each side.
    for (std::size_t j = 0; j < margin; ++j) {
      down[j] = row[j % C];
      row[rowLength + j] = row[rowLength - C + j % C];
    }
    // Along the row, then back into levels.
    for (std::size_t s = 0; s < rowLength; s += N) {
      VF sum = hn::Mul(hn::LoadU(d, row + s), hn::Set(d, k[0]));
      for (int i = 1; i <= reach; ++i) {
        const std::size_t step = static_cast<std::size_t>(i) * C;
        sum = hn::MulAdd(hn::Add(hn::LoadU(d, row + s - step), hn::LoadU(d, row + s + step)), hn::Set(d, k[i]), sum);
      }
      const auto level = srgb::HWY_NAMESPACE::encodeLevels(d, sum);
      hn::StoreU(hn::DemoteTo(d8, level), d8, levels + s);
    }
    std::memcpy(p.dst + static_cast<std::size_t>(y) * rowLength, levels, rowLength);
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
