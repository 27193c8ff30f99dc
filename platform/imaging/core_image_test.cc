/*
 * Exercises the blur pipeline as a caller drives it: wrap a bitmap in a CIImage, set it and a
 * radius on the filter, take the output image, then have a context render a rectangle of it. Two
 * helpers carry the shared steps, one building the blurred recipe and the other finding the
 * bitmap's place in the widened extent. Expected pixels come from flat colours, from untouched
 * input, or from blurring a bitmap padded by hand.
 */
#include "platform/imaging/core_image.h"

#include <gtest/gtest.h>

#include "platform/imaging/image_origins.h"

#include <cmath>
#include <vector>

#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/make.h"

namespace imaging {
namespace {

// The radius stays a std::any so a caller picks the stored type: 5 arrives as an int, 4.0 as a
// double. Checks here are EXPECT because gtest's ASSERT needs a function returning void.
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
  // For 60x40 at radius 5, x is -15 + (90 - 60) / 2 = 0, so the crop lands back on the bitmap.
  return {e.x + (e.width - w) * 0.5, e.y + (e.height - h) * 0.5, w, h};
}

TEST(GaussianBlur, ExtentWidensByThreeSigmaOnEverySide) {
  auto out = blurred(patternImage({60, 40}), 5);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->extent(), (Rect{-15, -15, 90, 70}));
  EXPECT_EQ(blurred(patternImage({60, 40}), 0)->extent(), (Rect{0, 0, 60, 40}));
  EXPECT_EQ(out->blurRadius(), 5);
}

// Any rectangle, inside the bitmap or reaching past it, renders the blur of the bitmap with its border
// repeated for ever: the same pixels as blurring a bitmap padded out by that border.
TEST(GaussianBlur, RectanglesRenderTheBlurOfTheRepeatedBorder) {
  const auto photo = patternImage({40, 30}, 4);
  // The rectangles reach at most 20 pixels outside the photo and three sigma adds 12, so 60 keeps
  // the padded bitmap's own edge out of the comparison.
  constexpr int kPad = 60;
  auto padded = std::make_shared<Image>(*CIContext::contextWithOptions()->createCGImage(
      *CIImage::imageWithCGImage(photo), {-kPad, -kPad, 40 + 2.0 * kPad, 30 + 2.0 * kPad}));
  const double sigma = 4;
  const Image whole = gaussianBlur(*padded, sigma);
  auto out = blurred(photo, sigma);
  for (const Rect rect : {Rect{0, 0, 40, 30}, Rect{5, 7, 10, 6}, Rect{-12, -12, 64, 54}, Rect{30, -20, 25, 15}}) {
    ImageRef rendered = CIContext::contextWithOptions()->createCGImage(*out, rect);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->size(), (Size{static_cast<int>(rect.width), static_cast<int>(rect.height)}));
    int worst = 0;
    for (int y = 0; y < rendered->height; ++y)
      for (int x = 0; x < rendered->width * 3; ++x) {
        // Shifts by the padding: the first sample of the rectangle at -12,-12 is read from row 48,
        // column 48 of the padded blur. x counts samples, three to a pixel.
        const int want = whole.pixels[((y + static_cast<int>(rect.y) + kPad) * whole.width + kPad +
                                       static_cast<int>(rect.x)) * 3 + x];
        worst = std::max(worst, std::abs(rendered->pixels[y * rendered->width * 3 + x] - want));
      }
    EXPECT_LE(worst, 1) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
  }
}

// Averaging a flat colour returns that colour, so exact equality holds unless something other than
// the repeated border is mixed in.
TEST(GaussianBlur, EdgesNeitherDarkenNorFade) {
  auto opaque = solidImage({50, 30}, 200, 120, 40);
  auto withAlpha = std::make_shared<Image>();
  withAlpha->width = 50;
  withAlpha->height = 30;
  withAlpha->bands = 4;
  for (int i = 0; i < 50 * 30; ++i) withAlpha->pixels.insert(withAlpha->pixels.end(), {200, 120, 40, 255});
  for (ImageRef photo : {ImageRef(opaque), ImageRef(withAlpha)}) {
    // Radius 40 reaches 120 pixels, well past the whole 50x30 bitmap.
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
    // The origin records 0 although the pixels are untouched, and for -4 as well.
    EXPECT_EQ(originOf(*rendered).blurRadius, 0);
  }
}

TEST(GaussianBlur, ContextRendersAnyRectangleRepeatingTheBorderOutside) {
  auto photo = solidImage({10, 10}, 9, 9, 9);
  photo->pixels[0] = 250;  // top-left pixel, red band
  auto image = CIImage::imageWithCGImage(photo);
  // Covers -3 to 0 on both axes, so just one of the 16 pixels is inside the bitmap; the other 15
  // must repeat it.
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
  // Comparisons with NaN are false, so a plain range check can let it through.
  EXPECT_FALSE(context->createCGImage(*image, {NAN, 0, 8, 8}));
}

}  // namespace
}  // namespace imaging
