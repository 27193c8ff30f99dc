#include "desktop/common/monitor_copy.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/encode.h"
#include "platform/imaging/fill.h"
#include "platform/imaging/gaussian_blur.h"

namespace desktop {
namespace {
// As the device's own wallpaper files: no visible blocks.
constexpr int kQuality = 92;
}  // namespace

std::optional<imaging::Image> monitorImage(const std::filesystem::path& source, imaging::Size size,
                                           std::optional<int> blurRadius, std::string* why) {
  if (size.width <= 0 || size.height <= 0) {
    if (why) *why = "no monitor size";
    return std::nullopt;
  }
  imaging::DecodeResult filled = imaging::decodeFilled(source, size);
  if (!filled.image) {
    if (why) *why = "cannot make a copy for the desktop: " + filled.error;
    return std::nullopt;
  }
  // The device's blur radius is in pixels of a screen-sized image, as this one is.
  if (blurRadius && *blurRadius > 0) return imaging::gaussianBlur(*filled.image, *blurRadius);
  return std::move(*filled.image);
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
