#include "platform/imaging/core_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/imaging/decode.h"
#include "platform/imaging/vips_bridge.h"

namespace imaging {
namespace {

using vips::VImage;

// What the blur adds to the extent on each side.
int extentMargin(double sigma) { return sigma > 0 ? static_cast<int>(std::ceil(3 * sigma)) : 0; }

// The mask is cut where the Gaussian falls below this fraction of its peak: about 3.7 standard
// deviations out, where what is left no longer changes an 8-bit pixel.
constexpr double kMaskMinAmplitude = 0.001;

// From this standard deviation on, the mask is approximated by a few box layers: its cost no longer
// grows with the radius (radius 40 on a large screen: about 15 times faster), and the result stays
// within a level or two of the exact Gaussian.
constexpr double kApproximateFromSigma = 10;

// Half the mask's width, with a pixel to spare.
int maskReach(double sigma) { return static_cast<int>(std::ceil(std::sqrt(-2 * std::log(kMaskMinAmplitude)) * sigma)) + 1; }

// Pixels (x, y, w, h) of `in`, with everything outside `in` repeating its border.
VImage clampedRegion(const VImage& in, int x, int y, int w, int h) {
  if (x == 0 && y == 0 && w == in.width() && h == in.height()) return in;
  if (x >= 0 && y >= 0 && x + w <= in.width() && y + h <= in.height()) return in.crop(x, y, w, h);
  return in.embed(-x, -y, w, h, VImage::option()->set("extend", VIPS_EXTEND_COPY));
}

}  // namespace

CIImageRef CIImage::imageWithCGImage(ImageRef bitmap) {
  if (!bitmap || !bitmap->wellFormed()) return nullptr;
  Provenance provenance = bitmap->provenance;
  return std::make_shared<const CIImage>(std::move(bitmap), 0.0, std::move(provenance));
}

Rect CIImage::extent() const {
  const double m = extentMargin(sigma_);
  return {-m, -m, bitmap_->width + 2 * m, bitmap_->height + 2 * m};
}

std::unique_ptr<CIFilter> CIFilter::filterWithName(std::string_view name) {
  if (name != kGaussianBlurFilterName) return nullptr;
  return std::unique_ptr<CIFilter>(new CIFilter());
}

void CIFilter::setDefaults() {
  input_.reset();
  radius_ = 10;
}

bool CIFilter::setValue(const std::any& value, std::string_view key) {
  if (key == kCIInputImageKey) {
    if (const CIImageRef* image = std::any_cast<CIImageRef>(&value)) {
      input_ = *image;
      return true;
    }
    return false;
  }
  if (key == kCIInputRadiusKey) {
    std::optional<double> r;
    if (const int* v = std::any_cast<int>(&value)) r = *v;
    if (const std::int64_t* v = std::any_cast<std::int64_t>(&value)) r = static_cast<double>(*v);
    if (const float* v = std::any_cast<float>(&value)) r = *v;
    if (const double* v = std::any_cast<double>(&value)) r = *v;
    if (!r || std::isnan(*r)) return false;
    radius_ = std::clamp(*r, 0.0, kMaxBlurRadius);
    return true;
  }
  return false;
}

CIImageRef CIFilter::outputImage() const {
  if (!input_) return nullptr;
  Provenance provenance = input_->provenance();
  provenance.blurRadius = static_cast<int>(std::lround(radius_));
  // Two Gaussians in a row are one Gaussian whose variance is the sum.
  const double sigma = std::sqrt(input_->sigma() * input_->sigma() + radius_ * radius_);
  return std::make_shared<const CIImage>(input_->bitmap(), sigma, std::move(provenance));
}

std::unique_ptr<CIContext> CIContext::contextWithOptions() { return std::unique_ptr<CIContext>(new CIContext()); }

ImageRef CIContext::createCGImage(const CIImage& image, Rect rect) const {
  if (!(std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height))) {
    return nullptr;
  }
  const double left = std::round(rect.x), top = std::round(rect.y);
  const double right = std::round(rect.x + rect.width), bottom = std::round(rect.y + rect.height);
  const double w = right - left, h = bottom - top;
  if (w < 1 || h < 1 || w * h > static_cast<double>(kMaxSourcePixels)) return nullptr;
  if (std::abs(left) > 1e6 || std::abs(top) > 1e6) return nullptr;
  const int x = static_cast<int>(left), y = static_cast<int>(top);
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  if (!detail::startVips()) return nullptr;

  try {
    const Image& bitmap = *image.bitmap();
    VImage in = detail::toVips(bitmap);
    VImage out;
    if (image.sigma() <= 0) {
      out = clampedRegion(in, x, y, width, height);
    } else {
      const int reach = maskReach(image.sigma());
      VImage region = clampedRegion(in, x - reach, y - reach, width + 2 * reach, height + 2 * reach);
      const bool alpha = region.bands() == 4;
      // Blur colour weighted by coverage, so transparent pixels lend no colour to their neighbours.
      if (alpha) region = region.premultiply();
      // In floats: the approximated mask would otherwise round every result down.
      region = region.cast(VIPS_FORMAT_FLOAT);
      VImage blurred = region.gaussblur(image.sigma(), VImage::option()
                                                           ->set("min_ampl", kMaskMinAmplitude)
                                                           ->set("precision", image.sigma() < kApproximateFromSigma
                                                                                  ? VIPS_PRECISION_FLOAT
                                                                                  : VIPS_PRECISION_APPROXIMATE));
      if (alpha) blurred = blurred.unpremultiply();
      out = blurred.crop(reach, reach, width, height);
      out = (out + 0.5).cast(VIPS_FORMAT_UCHAR);  // round, as an 8-bit bitmap holds the result
      out = out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    }
    auto result = std::make_shared<Image>(detail::fromVips(out));
    result->provenance = image.provenance();
    return result;
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return nullptr;
  }
}

}  // namespace imaging
