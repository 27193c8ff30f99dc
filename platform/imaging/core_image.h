// A CoreImage stand-in: images as recipes with an extent, the "CIGaussianBlur" filter, and a context
// that renders a rectangle of a recipe into a bitmap.
//
// Coordinates are pixels with the origin at the bitmap's top-left corner. Unlike CoreImage, pixels
// outside a bitmap repeat its border (as if clamped to its extent before filtering), so a blur never
// darkens or fades towards the edges.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/imaging/image.h"

namespace imaging {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

inline constexpr std::string_view kCIInputImageKey = "inputImage";
inline constexpr std::string_view kCIInputRadiusKey = "inputRadius";
inline constexpr std::string_view kGaussianBlurFilterName = "CIGaussianBlur";

// The radius a blur takes: more is taken as this (a larger blur would only cost memory).
inline constexpr double kMaxBlurRadius = 500;

// CIImage: a bitmap, possibly blurred. Immutable; nothing is computed until a context renders it.
class CIImage {
 public:
  // imageWithCGImage: null for a null or malformed bitmap.
  static std::shared_ptr<const CIImage> imageWithCGImage(ImageRef bitmap);

  // The bitmap's rectangle; a blur widens it by three standard deviations (rounded up) on every side.
  Rect extent() const;
  const ImageRef& bitmap() const { return bitmap_; }
  double sigma() const { return sigma_; }
  // The radius of the last blur it went through (as the filter was given it, rounded); none unblurred.
  std::optional<int> blurRadius() const { return blurRadius_; }

  CIImage(ImageRef bitmap, double sigma, std::optional<int> blurRadius)
      : bitmap_(std::move(bitmap)), sigma_(sigma), blurRadius_(blurRadius) {}

 private:
  ImageRef bitmap_;
  double sigma_ = 0;  // standard deviation of the Gaussian applied to the bitmap; 0 for none
  std::optional<int> blurRadius_;
};

using CIImageRef = std::shared_ptr<const CIImage>;

// CIFilter. Only "CIGaussianBlur" exists: inputImage (a CIImageRef) and inputRadius (a number, the
// Gaussian's standard deviation in pixels; default 10, negative taken as 0).
class CIFilter {
 public:
  // filterWithName: null for a name no filter has.
  static std::unique_ptr<CIFilter> filterWithName(std::string_view name);

  // Back to no input image and the default radius.
  void setDefaults();
  // setValue:forKey: false, and nothing changed, for an unknown key or a value of the wrong type
  // (the input image takes a CIImageRef; the radius an int, std::int64_t, float or double).
  bool setValue(const std::any& value, std::string_view key);
  // The blurred input; null without an input image. Radius 0 gives the input itself.
  CIImageRef outputImage() const;

 private:
  CIFilter() = default;
  CIImageRef input_;
  double radius_ = 10;
};

// CIContext. Renders on the calling thread; keeps nothing between calls.
class CIContext {
 public:
  // contextWithOptions: with no options.
  static std::unique_ptr<CIContext> contextWithOptions();

  // createCGImage:fromRect: the image's pixels inside `rect` (edges rounded to whole pixels), with the
  // bitmap's bands; its origin (image_origins.h) is the bitmap's, with the blur radius. Null for an empty rectangle, one larger than
  // kMaxSourcePixels, or when rendering fails. An unblurred image renders its own pixels exactly.
  ImageRef createCGImage(const CIImage& image, Rect rect) const;

 private:
  CIContext() = default;
};

}  // namespace imaging
