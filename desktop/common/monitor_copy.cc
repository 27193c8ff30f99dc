#include "desktop/common/monitor_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imaging/encode.h"
#include "platform/imaging/fill.h"
#include "platform/imaging/gaussian_blur.h"

namespace desktop {
namespace {
// As the device's own wallpaper files: no visible blocks.
constexpr int kQuality = 92;
// The backdrop behind a whole photo is made at this fraction of the monitor's size, blurred there and
// enlarged: the same look as a blur at full size, for a small part of its cost.
constexpr int kBackdropShrink = 8;
// Its blur, as a fraction of the small backdrop's longer side: no detail of the photo is left in it.
constexpr double kBackdropSigmaPerSide = 1.0 / 30;

// The largest size of `photo`'s aspect inside `monitor` (enlarged when smaller), each side at least 1.
imaging::Size wholeSize(imaging::Size photo, imaging::Size monitor) {
  const double scale = std::min(static_cast<double>(monitor.width) / photo.width,
                                static_cast<double>(monitor.height) / photo.height);
  return {std::clamp(static_cast<int>(std::lround(photo.width * scale)), 1, monitor.width),
          std::clamp(static_cast<int>(std::lround(photo.height * scale)), 1, monitor.height)};
}

// `whole` centred over a blurred copy of itself enlarged to cover `size`.
std::optional<imaging::Image> overItsBackdrop(const imaging::Image& whole, imaging::Size size) {
  const imaging::Size small{std::max(1, size.width / kBackdropShrink), std::max(1, size.height / kBackdropShrink)};
  auto backdrop = imaging::filledCopy(whole, small);
  if (!backdrop) return std::nullopt;
  const double sigma = std::max(small.width, small.height) * kBackdropSigmaPerSide;
  auto canvas = imaging::filledCopy(imaging::gaussianBlur(*backdrop, sigma), size);
  if (!canvas || canvas->bands < 3 || whole.bands < 3) return std::nullopt;
  const int left = (size.width - whole.width) / 2;
  const int top = (size.height - whole.height) / 2;
  for (int row = 0; row < whole.height; ++row) {
    const std::uint8_t* from = whole.pixels.data() + static_cast<std::size_t>(row) * whole.width * whole.bands;
    std::uint8_t* to =
        canvas->pixels.data() + (static_cast<std::size_t>(top + row) * size.width + left) * canvas->bands;
    if (whole.bands == canvas->bands) {
      std::memcpy(to, from, static_cast<std::size_t>(whole.width) * whole.bands);
      continue;
    }
    for (int x = 0; x < whole.width; ++x) std::memcpy(to + x * canvas->bands, from + x * whole.bands, 3);
  }
  return std::move(*canvas);
}

}  // namespace

bool otherShape(imaging::Size photo, imaging::Size monitor) {
  if (photo.width == photo.height || monitor.width == monitor.height) return false;
  return (photo.height > photo.width) != (monitor.height > monitor.width);
}

std::optional<imaging::Image> monitorImage(const std::filesystem::path& source, imaging::Size size,
                                           std::optional<int> blurRadius, PhotoFit fit, std::string* why) {
  if (size.width <= 0 || size.height <= 0) {
    if (why) *why = "no monitor size";
    return std::nullopt;
  }
  const std::optional<imaging::Size> shape = fit == PhotoFit::Whole ? imaging::photoSize(source) : std::nullopt;
  const bool whole = shape && shape->width > 0 && shape->height > 0 && otherShape(*shape, size);
  imaging::DecodeResult decoded = imaging::decodeFilled(source, whole ? wholeSize(*shape, size) : size);
  if (!decoded.image) {
    if (why) *why = "cannot make a copy for the desktop: " + decoded.error;
    return std::nullopt;
  }
  std::optional<imaging::Image> made;
  if (whole) {
    made = overItsBackdrop(*decoded.image, size);
    if (!made) {
      if (why) *why = "cannot make a copy for the desktop: " + source.string() + ": no backdrop can be made of it";
      return std::nullopt;
    }
  } else {
    made = std::move(*decoded.image);
  }
  // The device's blur radius is in pixels of a screen-sized image, as this one is.
  if (blurRadius && *blurRadius > 0) return imaging::gaussianBlur(*made, *blurRadius);
  return made;
}

imaging::Image spanningImage(const MonitorLayout& layout, const std::vector<imaging::Image>& images) {
  const imaging::Size span = spanningSize(layout);
  imaging::Image canvas;
  canvas.width = span.width;
  canvas.height = span.height;
  canvas.bands = 3;
  canvas.pixels.assign(static_cast<std::size_t>(span.width) * span.height * 3, 0);
  for (std::size_t i = 0; i < layout.size() && i < images.size(); ++i) {
    const Monitor& m = layout[i];
    const imaging::Image& image = images[i];
    // Colour pixels only (3 or 4 bands, as decoding gives): fewer bands have no three samples to copy.
    if (!image.wellFormed() || image.bands < 3 || m.x < 0 || m.y < 0) continue;
    const int width = std::min(image.width, span.width - m.x);
    const int height = std::min(image.height, span.height - m.y);
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* from = image.pixels.data() + static_cast<std::size_t>(row) * image.width * image.bands;
      std::uint8_t* to = canvas.pixels.data() + (static_cast<std::size_t>(m.y + row) * span.width + m.x) * 3;
      if (image.bands == 3) {
        std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
        continue;
      }
      for (int x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * image.bands, 3);
    }
  }
  return canvas;
}

std::optional<std::string> wallpaperJpeg(const imaging::Image& image, std::string* why) {
  imaging::EncodeOptions options;
  options.quality = kQuality;
  auto bytes = imaging::encodeImage(image, imaging::ImageFormat::Jpeg, options);
  if (!bytes) {
    if (why) *why = "cannot encode a copy for the desktop";
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace desktop
