#include "platform/imaging/gaussian_blur.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/imaging/make.h"
#include "platform/imaging/srgb.h"

namespace imaging {
namespace {

// The exact blur: a sampled Gaussian (far past where it matters), separable, in double precision, in
// linear light, every pixel outside repeating the border. Unrounded sRGB levels, band-interleaved.
std::vector<double> referenceBlur(const Image& in, double sigma) {
  const int reach = static_cast<int>(std::ceil(8 * sigma)) + 1;
  std::vector<double> kernel(2 * reach + 1);
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
  for (double& k : kernel) k /= sum;
  const int W = in.width, H = in.height, C = in.bands;
  auto index = [&](int x, int y, int c) { return (static_cast<std::size_t>(y) * W + x) * C + c; };
  std::vector<double> linear(in.pixels.size()), rows(in.pixels.size()), out(in.pixels.size());
  for (std::size_t i = 0; i < linear.size(); ++i) linear[i] = srgb::linearFromLevel(in.pixels[i]);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < C; ++c) {
        double v = 0;
        for (int i = -reach; i <= reach; ++i) v += kernel[i + reach] * linear[index(std::clamp(x + i, 0, W - 1), y, c)];
        rows[index(x, y, c)] = v;
      }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < C; ++c) {
        double v = 0;
        for (int i = -reach; i <= reach; ++i) v += kernel[i + reach] * rows[index(x, std::clamp(y + i, 0, H - 1), c)];
        out[index(x, y, c)] = srgb::levelFromLinear(v);
      }
  return out;
}

// A photo-like picture: the pattern with sensor noise on top.
std::shared_ptr<Image> noisyPhoto(Size size) {
  auto image = patternImage(size, 11);
  std::mt19937 noise(7);
  std::uniform_int_distribution<int> d(-12, 12);
  for (auto& p : image->pixels) p = static_cast<std::uint8_t>(std::clamp(p + d(noise), 0, 255));
  return image;
}

// Black on the left, white on the right: the tails of the blur land in the darkest levels, where
// the sRGB curve is steepest and any error in the filter's shape shows most.
std::shared_ptr<Image> stepEdge(Size size) {
  auto image = solidImage(size, 0, 0, 0);
  for (int y = 0; y < size.height; ++y)
    for (int x = size.width / 2; x < size.width; ++x)
      for (int c = 0; c < 3; ++c) image->pixels[(y * size.width + x) * 3 + c] = 255;
  return image;
}

// One white pixel on black, off centre: its blur is the filter's own shape, so a radius taken for
// anything but the standard deviation shows at once.
std::shared_ptr<Image> impulse(Size size) {
  auto image = solidImage(size, 0, 0, 0);
  const std::size_t at = (static_cast<std::size_t>(size.height) * 2 / 5 * size.width + size.width * 3 / 7) * 3;
  image->pixels[at] = image->pixels[at + 1] = image->pixels[at + 2] = 255;
  return image;
}

// Runs `check` once on each vector unit the blur was built for that this machine has, the portable
// one included, with the unit's name for messages.
template <class Check>
void onEveryTarget(const Check& check) {
  for (std::int64_t targets = hwy::SupportedTargets(); targets != 0; targets &= targets - 1) {
    const std::int64_t target = targets & -targets;
    hwy::SetSupportedTargetsForTest(target);
    check(std::string(hwy::TargetName(target)));
  }
  hwy::SetSupportedTargetsForTest(0);
}

struct Accuracy {
  double psnr = 0;
  double worstInside = 0;
  double worstEdge = 0;
};

Accuracy measure(const Image& got, const std::vector<double>& want, double sigma) {
  const int edge = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  Accuracy a;
  double squares = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      for (int c = 0; c < got.bands; ++c) {
        const std::size_t i = (static_cast<std::size_t>(y) * got.width + x) * got.bands + c;
        const double error = std::abs(got.pixels[i] - want[i]);
        squares += error * error;
        const bool atEdge = x < edge || y < edge || x >= got.width - edge || y >= got.height - edge;
        double& worst = atEdge ? a.worstEdge : a.worstInside;
        worst = std::max(worst, error);
      }
  const double mse = squares / static_cast<double>(want.size());
  a.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
  return a;
}

TEST(GaussianBlur, MatchesAnExactGaussianInLinearLight) {
  // Odd sizes, so that rows end inside a band and the last stripes and row bands are short.
  const Size size{201, 151};
  const struct {
    std::string name;
    std::shared_ptr<Image> image;
  } pictures[] = {{"photo", noisyPhoto(size)}, {"step edge", stepEdge(size)}, {"impulse", impulse(size)}};
  // 4 and 5: the first deviations blurred on the halved image.
  for (double sigma : {0.5, 2.0, 4.0, 5.0, 10.0, 20.0, 40.0}) {
    for (const auto& picture : pictures) {
      const std::vector<double> want = referenceBlur(*picture.image, sigma);
      onEveryTarget([&](const std::string& target) {
        const Image got = gaussianBlur(*picture.image, sigma);
        ASSERT_EQ(got.size(), picture.image->size());
        const Accuracy a = measure(got, want, sigma);
        const std::string what = picture.name + " at sigma " + std::to_string(sigma) + " on " + target;
        EXPECT_GE(a.psnr, 50) << what;
        EXPECT_LE(a.worstInside, 2) << what;
        EXPECT_LE(a.worstEdge, 3) << what;
      });
    }
  }
}

// The halved image reaches past every border, so images smaller than the reach still repeat their
// own border, on every vector unit.
TEST(GaussianBlur, SmallImagesBlurredOnTheHalfMatchTheExactBlur) {
  for (const Size size : {Size{1, 1}, Size{2, 3}, Size{1, 33}, Size{33, 1}, Size{9, 9}, Size{70, 5}}) {
    const auto photo = noisyPhoto(size);
    for (double sigma : {4.0, 9.0}) {
      const std::vector<double> want = referenceBlur(*photo, sigma);
      onEveryTarget([&](const std::string& target) {
        const Image got = gaussianBlur(*photo, sigma);
        ASSERT_EQ(got.size(), photo->size());
        const Accuracy a = measure(got, want, sigma);
        EXPECT_LE(std::max(a.worstInside, a.worstEdge), 1)
            << size.width << "x" << size.height << " at sigma " << sigma << " on " << target;
      });
    }
  }
}

TEST(GaussianBlur, SameResultOnAnyNumberOfThreads) {
  const auto photo = noisyPhoto({131, 77});
  for (double sigma : {0.7, 6.0}) {
    const Image one = gaussianBlur(*photo, sigma, 1);
    for (int threads : {2, 5, 8}) EXPECT_EQ(gaussianBlur(*photo, sigma, threads).pixels, one.pixels) << threads;
  }
}

TEST(GaussianBlur, TinyImagesAndSigmaZero) {
  auto dot = solidImage({1, 1}, 10, 200, 30);
  EXPECT_EQ(gaussianBlur(*dot, 25).pixels, dot->pixels);
  auto line = patternImage({1, 9}, 2);
  EXPECT_EQ(gaussianBlur(*line, 0).pixels, line->pixels);
  EXPECT_EQ(gaussianBlur(*line, 3).size(), line->size());
}

// Light mixes, not levels: where black meets white the blur is mostly bright (an even mix of light
// is level 188; of levels, 128), so there is no dark seam between bright and dark areas.
TEST(GaussianBlur, MixesLightNotLevels) {
  const Image got = gaussianBlur(*stepEdge({64, 8}), 6);
  const int lastBlack = got.pixels[(4 * 64 + 31) * 3], firstWhite = got.pixels[(4 * 64 + 32) * 3];
  EXPECT_GE(lastBlack, 180);
  EXPECT_GE(firstWhite, 190);
}

// Colour is weighted by coverage: a transparent neighbour, whatever colour it holds, lends none.
TEST(GaussianBlur, TransparentPixelsLendNoColour) {
  Image image;
  image.width = 20;
  image.height = 4;
  image.bands = 4;
  for (int i = 0; i < 80; ++i) {
    const bool opaque = i % 20 < 10;
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(opaque ? 200 : 0),
                                             static_cast<std::uint8_t>(opaque ? 50 : 255), 0,
                                             static_cast<std::uint8_t>(opaque ? 255 : 0)});
  }
  for (double sigma : {0.8, 3.0}) {
    onEveryTarget([&](const std::string& target) {
      const Image got = gaussianBlur(image, sigma);
      for (int x = 0; x < 14; ++x) {
        const std::uint8_t* p = &got.pixels[(20 + x) * 4];
        EXPECT_NEAR(p[0], 200, 1) << x << " on " << target;
        EXPECT_NEAR(p[1], 50, 1) << x << " on " << target;
      }
    });
  }
}

}  // namespace
}  // namespace imaging
