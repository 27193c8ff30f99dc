/*
 * Blurs a photo with the platform's Gaussian filter and holds the rules for which screens get a
 * blur and how strong it may be. The functions share no state, and blurPhoto uses its radius as
 * given, so a stored strength has to be clamped before it gets there.
 */
#include "tweak/switcher/blur_photo.h"

#include <algorithm>

#include "platform/imaging/core_image.h"
#include "preferences_file/keys.h"

namespace tweak {

imaging::ImageRef blurPhoto(const imaging::ImageRef& image, std::int32_t radius) {
  if (!image) return nullptr;
  auto filter = imaging::CIFilter::filterWithName(imaging::kGaussianBlurFilterName);
  if (!filter) return nullptr;
  // Defaults come first, since setting them later would overwrite the image and radius given
  // below.
  filter->setDefaults();
  filter->setValue(imaging::CIImage::imageWithCGImage(image), imaging::kCIInputImageKey);
  filter->setValue(static_cast<int>(radius), imaging::kCIInputRadiusKey);
  imaging::CIImageRef output = filter->outputImage();
  if (!output) return nullptr;

  const imaging::Rect extent = output->extent();
  const double width = image->width, height = image->height;
  // The margin is taken off evenly on both sides. A photo 100 wide whose blurred extent starts at
  // -30 and is 160 wide is cropped from -30 + 30 = 0.
  const imaging::Rect crop{extent.x + (extent.width - width) * 0.5, extent.y + (extent.height - height) * 0.5, width,
                           height};
  return imaging::CIContext::contextWithOptions()->createCGImage(*output, crop);
}

bool blurRuleApplies(std::int32_t blurMode, std::int32_t screenCode) {
  using preferences_file::ScreenCode;
  using preferences_file::valueOf;
  using preferences_file::WallpaperMode;
  const bool both = blurMode == valueOf(WallpaperMode::LockAndHome);
  if (screenCode == valueOf(ScreenCode::Home)) return both || blurMode == valueOf(WallpaperMode::HomeOnly);
  if (screenCode == valueOf(ScreenCode::Lock)) return both || blurMode == valueOf(WallpaperMode::LockOnly);
  return false;
}

std::int32_t clampedBlurStrength(std::int32_t strength) {
  return std::clamp(strength, preferences_file::kBlurStrengthRange.min, preferences_file::kBlurStrengthRange.max);
}

}  // namespace tweak
