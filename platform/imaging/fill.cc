#include "platform/imaging/fill.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/reduce.h"
#include "platform/imaging/vips_bridge.h"

namespace imaging {

using detail::coverSize;

std::shared_ptr<Image> filledCopy(const Image& image, Size size) {
  if (size.width <= 0 || size.height <= 0 || !image.wellFormed()) return nullptr;
  const Size cover = coverSize(image.size(), size);
  if (image.bands == 3) {
    // Scaled and cropped in one resampling.
    const double stepX = static_cast<double>(image.width) / cover.width;
    const double stepY = static_cast<double>(image.height) / cover.height;
    const detail::Axis across{image.width, size.width, (cover.width - size.width) / 2 * stepX, stepX};
    const detail::Axis down{image.height, size.height, (cover.height - size.height) / 2 * stepY, stepY};
    return std::make_shared<Image>(detail::reduced(image, across, down, 0));
  }
  if (!detail::startVips()) return nullptr;
  const detail::QuietVips quiet;
  try {
    vips::VImage scaled = detail::viewOf(image);
    if (cover != image.size()) {
      scaled = scaled.resize(static_cast<double>(cover.width) / image.width,
                             vips::VImage::option()->set("vscale", static_cast<double>(cover.height) / image.height));
    }
    // resize may land a pixel short: repeat the border before the crop.
    scaled = scaled.embed(0, 0, std::max(scaled.width(), size.width), std::max(scaled.height(), size.height),
                          vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
    const int left = (scaled.width() - size.width) / 2;
    const int top = (scaled.height() - size.height) / 2;
    return std::make_shared<Image>(detail::fromVips(scaled.crop(left, top, size.width, size.height)));
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return nullptr;
  }
}

DecodeResult decodeFilled(const std::filesystem::path& path, Size size) {
  if (size.width <= 0 || size.height <= 0) return {nullptr, path.string() + ": the size to fill is empty"};
  // A JPEG straight from its decode to the monitor's size.
  if (DecodeResult direct = detail::decodeFilledJpeg(path, size); direct.image || !direct.error.empty()) return direct;
  const std::optional<Size> stored = photoSize(path);
  // A decode fitted inside the cover size is the cover size itself for a photo at least that large.
  DecodeResult decoded = decodeFullScreen(path, stored ? coverSize(*stored, size) : size);
  if (!decoded.image) return decoded;
  auto filled = filledCopy(*decoded.image, size);
  if (!filled) return {nullptr, path.string() + ": cannot be made to fill " + std::to_string(size.width) + "x" +
                                    std::to_string(size.height)};
  return {std::move(filled), {}};
}

}  // namespace imaging
