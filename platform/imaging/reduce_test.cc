#include "platform/imaging/reduce.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/imaging/make.h"

namespace imaging::detail {
namespace {

// One side of the image resampled straight from the kernel's definition, in doubles.
std::vector<double> referenceOf(const Image& in, const Axis& x, const Axis& y) {
  auto weights = [](const Axis& a, int i) {
    std::vector<std::pair<int, double>> taps;
    const double widen = std::max(1.0, a.step), centre = a.start + (i + 0.5) * a.step;
    double sum = 0;
    for (int j = static_cast<int>(std::floor(centre - 3 * widen)) - 1; j <= centre + 3 * widen + 1; ++j) {
      const double w = lanczos3((j + 0.5 - centre) / widen);
      taps.emplace_back(std::clamp(j, 0, a.from - 1), w);
      sum += w;
    }
    for (auto& t : taps) t.second /= sum;
    return taps;
  };
  std::vector<double> out(static_cast<std::size_t>(x.to) * y.to * 3);
  for (int oy = 0; oy < y.to; ++oy) {
    const auto down = weights(y, oy);
    for (int ox = 0; ox < x.to; ++ox) {
      const auto across = weights(x, ox);
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (const auto& [sy, wy] : down) {
          for (const auto& [sx, wx] : across) v += wy * wx * in.pixels[(static_cast<std::size_t>(sy) * in.width + sx) * 3 + c];
        }
        out[(static_cast<std::size_t>(oy) * x.to + ox) * 3 + c] = std::clamp(v, 0.0, 255.0);
      }
    }
  }
  return out;
}

// Every vector unit this machine has (Highway's targets), the portable ones included.
template <class Check>
void onEveryTarget(const Check& check) {
  for (std::int64_t targets = hwy::SupportedTargets(); targets != 0; targets &= targets - 1) {
    const std::int64_t target = targets & -targets;
    hwy::SetSupportedTargetsForTest(target);
    check(std::string(hwy::TargetName(target)));
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(Reduce, EveryTargetMatchesTheKernelDoneInDoublesReducingEnlargingAndCropping) {
  const auto source = patternImage({203, 97}, 3);
  const struct {
    std::string what;
    Axis x, y;
  } cases[] = {
      {"reduced by 2.7", wholeAxis(203, 75), wholeAxis(97, 36)},
      {"barely reduced", wholeAxis(203, 197), wholeAxis(97, 95)},
      {"enlarged", wholeAxis(203, 410), wholeAxis(97, 130)},
      {"a centred crop, reduced", {203, 60, 30.5, 2.4}, {97, 25, 10.25, 2.4}},
      {"one pixel", wholeAxis(203, 1), wholeAxis(97, 1)},
  };
  for (const auto& c : cases) {
    const std::vector<double> want = referenceOf(*source, c.x, c.y);
    onEveryTarget([&](const std::string& target) {
      for (int threads : {1, 3}) {
        const Image got = reduced(*source, c.x, c.y, threads);
        ASSERT_EQ(got.size(), (Size{c.x.to, c.y.to}));
        double worst = 0;
        for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(got.pixels[i] - want[i]));
        // Rounding, and float against double.
        EXPECT_LE(worst, 0.51) << c.what << " on " << target << ", " << threads << " threads";
      }
    });
  }
}

TEST(Reduce, ScaledDecodeAxesKeepThePixelCentresOfTheStoredPhoto) {
  // 1003 pixels decoded at 3/8 are 377 (376.1 rounded up): the step stays the stored one's times 3/8,
  // not 377 over the output.
  const Axis onStored = wholeAxis(1003, 240);
  const Axis decoded = onScaledDecode(onStored, 3);
  EXPECT_EQ(decoded.from, 377);
  EXPECT_DOUBLE_EQ(decoded.step, 1003.0 / 240 * 3 / 8);
  // The last output pixel's centre lies where it does on the stored photo, in decoded pixels.
  EXPECT_DOUBLE_EQ(decoded.start + 239.5 * decoded.step, (onStored.start + 239.5 * onStored.step) * 3 / 8);
}

}  // namespace
}  // namespace imaging::detail
