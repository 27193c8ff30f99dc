#include "platform/imaging/core_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/imaging/make.h"

namespace imaging {
namespace {

CIImageRef blurred(ImageRef bitmap, std::any radius) {
  auto filter = CIFilter::filterWithName("CIGaussianBlur");
  filter->setDefaults();
  EXPECT_TRUE(filter->setValue(CIImage::imageWithCGImage(std::move(bitmap)), kCIInputImageKey));
  EXPECT_TRUE(filter->setValue(radius, kCIInputRadiusKey));
  return filter->outputImage();
}

// The bitmap's own rectangle, centred in the extent.
Rect centredCrop(const CIImage& image) {
  const Rect e = image.extent();
  const double w = image.bitmap()->width, h = image.bitmap()->height;
  return {e.x + (e.width - w) * 0.5, e.y + (e.height - h) * 0.5, w, h};
}

// A straightforward Gaussian with the border repeated, in double precision, for one band.
std::vector<double> referenceBlur(const Image& in, int band, double sigma) {
  const int reach = static_cast<int>(std::ceil(4 * sigma));
  std::vector<double> kernel(2 * reach + 1);
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= sum;
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, in.width - 1);
    y = std::clamp(y, 0, in.height - 1);
    return static_cast<double>(in.pixels[(static_cast<std::size_t>(y) * in.width + x) * in.bands + band]);
  };
  std::vector<double> rows(static_cast<std::size_t>(in.width) * in.height), out(rows.size());
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      double v = 0;
      for (int i = -reach; i <= reach; ++i) v += kernel[i + reach] * at(x + i, y);
      rows[static_cast<std::size_t>(y) * in.width + x] = v;
    }
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      double v = 0;
      for (int i = -reach; i <= reach; ++i) {
        const int yy = std::clamp(y + i, 0, in.height - 1);
        v += kernel[i + reach] * rows[static_cast<std::size_t>(yy) * in.width + x];
      }
      out[static_cast<std::size_t>(y) * in.width + x] = v;
    }
  return out;
}

TEST(GaussianBlur, ExtentWidensByThreeSigmaOnEverySide) {
  auto out = blurred(patternImage({60, 40}), 5);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->extent(), (Rect{-15, -15, 90, 70}));
  EXPECT_EQ(blurred(patternImage({60, 40}), 0)->extent(), (Rect{0, 0, 60, 40}));
  EXPECT_EQ(out->provenance().blurRadius, 5);
}

TEST(GaussianBlur, MatchesAGaussianWhoseBorderRepeats) {
  const auto photo = patternImage({64, 48}, 7);
  // Large radii take the approximated mask: a level or two off, never more on average than half.
  const struct {
    double sigma, worst, mean;
  } cases[] = {{1, 1, 0.5}, {3, 1, 0.5}, {8, 1, 0.5}, {12, 3, 0.5}, {25, 3, 0.5}};
  for (const auto& [sigma, allowedWorst, allowedMean] : cases) {
    auto out = blurred(photo, sigma);
    ImageRef rendered = CIContext::contextWithOptions()->createCGImage(*out, centredCrop(*out));
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->size(), photo->size());
    for (int band = 0; band < 3; ++band) {
      const auto want = referenceBlur(*photo, band, sigma);
      double worst = 0, total = 0;
      for (std::size_t i = 0; i < want.size(); ++i) {
        const double error = std::abs(rendered->pixels[i * 3 + band] - want[i]);
        worst = std::max(worst, error);
        total += error;
      }
      EXPECT_LE(worst, allowedWorst) << "sigma " << sigma << " band " << band;
      EXPECT_LE(total / want.size(), allowedMean) << "sigma " << sigma << " band " << band;
    }
  }
}

TEST(GaussianBlur, EdgesNeitherDarkenNorFade) {
  auto opaque = solidImage({50, 30}, 200, 120, 40);
  auto withAlpha = std::make_shared<Image>();
  withAlpha->width = 50;
  withAlpha->height = 30;
  withAlpha->bands = 4;
  for (int i = 0; i < 50 * 30; ++i) withAlpha->pixels.insert(withAlpha->pixels.end(), {200, 120, 40, 255});
  for (ImageRef photo : {ImageRef(opaque), ImageRef(withAlpha)}) {
    for (int radius : {1, 10, 40}) {
      auto out = blurred(photo, radius);
      ImageRef rendered = CIContext::contextWithOptions()->createCGImage(*out, centredCrop(*out));
      ASSERT_TRUE(rendered);
      EXPECT_EQ(rendered->bands, photo->bands);
      EXPECT_EQ(rendered->pixels, photo->pixels) << "bands " << photo->bands << " radius " << radius;
    }
  }
}

TEST(GaussianBlur, RadiusZeroGivesThePixelsBackUnchanged) {
  auto photo = patternImage({33, 21}, 3);
  for (std::any radius : {std::any(0), std::any(-4), std::any(0.0)}) {
    auto out = blurred(photo, radius);
    ImageRef rendered = CIContext::contextWithOptions()->createCGImage(*out, centredCrop(*out));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->pixels, photo->pixels);
    EXPECT_EQ(rendered->provenance.blurRadius, 0);
  }
}

TEST(GaussianBlur, ContextRendersAnyRectangleRepeatingTheBorderOutside) {
  auto photo = solidImage({10, 10}, 9, 9, 9);
  photo->pixels[0] = 250;  // top-left pixel, red band
  auto image = CIImage::imageWithCGImage(photo);
  ImageRef corner = CIContext::contextWithOptions()->createCGImage(*image, {-3, -3, 4, 4});
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->size(), (Size{4, 4}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(corner->pixels[i * 3], 250) << i;
}

TEST(GaussianBlur, MisuseGivesNoneRatherThanACrash) {
  EXPECT_FALSE(CIFilter::filterWithName("CIBoxBlur"));
  auto filter = CIFilter::filterWithName("CIGaussianBlur");
  EXPECT_FALSE(filter->outputImage());
  EXPECT_FALSE(filter->setValue(std::string("5"), kCIInputRadiusKey));
  EXPECT_FALSE(filter->setValue(5, "inputAngle"));
  EXPECT_FALSE(filter->setValue(patternImage({2, 2}), kCIInputImageKey));  // a bitmap, not a CIImage
  EXPECT_FALSE(CIImage::imageWithCGImage(nullptr));
  Image malformed;
  malformed.width = 4;
  malformed.height = 4;
  EXPECT_FALSE(CIImage::imageWithCGImage(std::make_shared<Image>(malformed)));

  auto image = CIImage::imageWithCGImage(patternImage({8, 8}));
  auto context = CIContext::contextWithOptions();
  EXPECT_FALSE(context->createCGImage(*image, {0, 0, 0, 8}));
  EXPECT_FALSE(context->createCGImage(*image, {0, 0, 1e9, 1e9}));
  EXPECT_FALSE(context->createCGImage(*image, {NAN, 0, 8, 8}));
}

}  // namespace
}  // namespace imaging
