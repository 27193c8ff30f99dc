#include "platform/imaging/core_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/imaging/decode.h"
#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/image_origins.h"

namespace imaging {
namespace {

// What the blur adds to the extent on each side.
int extentMargin(double sigma) { return sigma > 0 ? static_cast<int>(std::ceil(3 * sigma)) : 0; }

// How far out a blurred pixel still draws on its neighbours: beyond five standard deviations the
// Gaussian's weight is far below what could change an 8-bit level.
int blurReach(double sigma) { return static_cast<int>(std::ceil(5 * sigma)) + 1; }

// Pixels (x, y, w, h) of `in`, everything outside `in` repeating its border; `in` itself when that
// is the whole of it.
Image clampedRegion(const Image& in, int x, int y, int w, int h) {
  if (x == 0 && y == 0 && w == in.width && h == in.height) return in;
  Image out;
  out.width = w;
  out.height = h;
  out.bands = in.bands;
  out.pixels.resize(static_cast<std::size_t>(w) * h * in.bands);
  const std::size_t pixel = in.bands;
  for (int row = 0; row < h; ++row) {
    const int sy = std::clamp(y + row, 0, in.height - 1);
    const std::uint8_t* src = in.pixels.data() + static_cast<std::size_t>(sy) * in.width * pixel;
    std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(row) * w * pixel;
    // Left of the bitmap, inside it, right of it.
    const int inFrom = std::clamp(-x, 0, w), inTo = std::clamp(in.width - x, 0, w);
    for (int col = 0; col < inFrom; ++col) std::memcpy(dst + col * pixel, src, pixel);
    if (inTo > inFrom) std::memcpy(dst + inFrom * pixel, src + (x + inFrom) * pixel, (inTo - inFrom) * pixel);
    for (int col = std::max(inTo, inFrom); col < w; ++col) {
      std::memcpy(dst + col * pixel, src + (in.width - 1) * pixel, pixel);
    }
  }
  return out;
}

}  // namespace

CIImageRef CIImage::imageWithCGImage(ImageRef bitmap) {
  if (!bitmap || !bitmap->wellFormed()) return nullptr;
  return std::make_shared<const CIImage>(std::move(bitmap), 0.0, std::nullopt);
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
  // Two Gaussians in a row are one Gaussian whose variance is the sum.
  const double sigma = std::sqrt(input_->sigma() * input_->sigma() + radius_ * radius_);
  return std::make_shared<const CIImage>(input_->bitmap(), sigma, static_cast<int>(std::lround(radius_)));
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
  const Image& bitmap = *image.bitmap();
  std::shared_ptr<Image> result;
  if (image.sigma() <= 0) {
    result = std::make_shared<Image>(clampedRegion(bitmap, x, y, width, height));
  } else {
    // The blur reads the rectangle with its reach around it. Past the bitmap's edge nothing but its
    // repeated border lies, which the blur repeats by itself: so the area read never goes further
    // out than the rectangle and the bitmap together.
    const int reach = blurReach(image.sigma());
    const int readLeft = std::max(x - reach, std::min(x, 0));
    const int readTop = std::max(y - reach, std::min(y, 0));
    const int readRight = std::min(x + width + reach, std::max(x + width, bitmap.width));
    const int readBottom = std::min(y + height + reach, std::max(y + height, bitmap.height));
    const int readWidth = readRight - readLeft, readHeight = readBottom - readTop;
    Image blurred = readLeft == 0 && readTop == 0 && readWidth == bitmap.width && readHeight == bitmap.height
                        ? gaussianBlur(bitmap, image.sigma())
                        : gaussianBlur(clampedRegion(bitmap, readLeft, readTop, readWidth, readHeight), image.sigma());
    if (readLeft == x && readTop == y && readWidth == width && readHeight == height) {
      result = std::make_shared<Image>(std::move(blurred));
    } else {
      result = std::make_shared<Image>(clampedRegion(blurred, x - readLeft, y - readTop, width, height));
    }
  }
  ImageOrigin origin = originOf(bitmap);
  if (image.blurRadius()) origin.blurRadius = image.blurRadius();
  if (origin != ImageOrigin{}) recordOrigin(result, std::move(origin));
  return result;
}

}  // namespace imaging
