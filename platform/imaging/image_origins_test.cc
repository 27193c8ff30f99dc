#include "platform/imaging/image_origins.h"

#include <gtest/gtest.h>

#include "platform/imaging/core_image.h"
#include "platform/imaging/make.h"

namespace imaging {
namespace {

// An origin belongs to its image only: copies of the pixels, later images (even at a freed image's
// address) and images never recorded have none; a blur's rendering carries its bitmap's with the radius.
TEST(ImageOrigins, BelongToTheirImageAndFollowItThroughTheBlur) {
  ImageRef photo = patternImage({20, 10}, 1);
  EXPECT_EQ(originOf(*photo), ImageOrigin{});
  recordOrigin(photo, {"Travel", 3, "a.jpg"});
  recordOrigin(nullptr, {"Nowhere", 1, "x.jpg"});
  EXPECT_EQ(originOf(*photo), (ImageOrigin{"Travel", 3, "a.jpg"}));
  EXPECT_EQ(originOf(Image(*photo)), ImageOrigin{});

  auto filter = CIFilter::filterWithName(kGaussianBlurFilterName);
  filter->setValue(CIImage::imageWithCGImage(photo), kCIInputImageKey);
  filter->setValue(4, kCIInputRadiusKey);
  CIImageRef output = filter->outputImage();
  ImageRef blurred = CIContext::contextWithOptions()->createCGImage(*output, {0, 0, 20, 10});
  ASSERT_TRUE(blurred);
  EXPECT_EQ(originOf(*blurred), (ImageOrigin{"Travel", 3, "a.jpg", 4}));

  recordOrigin(photo, {"Family", 0, "b.jpg"});  // recorded again: the new origin stands
  EXPECT_EQ(originOf(*photo).album, "Family");

  const Image* address = photo.get();
  photo.reset();
  for (int i = 0; i < 8; ++i) {
    ImageRef later = patternImage({20, 10}, 2);
    if (later.get() == address) {
      EXPECT_EQ(originOf(*later), ImageOrigin{});
      break;
    }
  }
}

}  // namespace
}  // namespace imaging
