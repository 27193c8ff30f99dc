/*
 * Scales a picture until it covers the wanted size, then cuts out the middle. decodeFilled uses
 * the photo's stored size to ask the decoder for no more pixels than covering needs, then leaves
 * the exact size to filledCopy. That second step also does the enlarging, since decodeFullScreen
 * returns small photos at their own size.
 */
#include "platform/imaging/fill.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/vips_bridge.h"

namespace imaging {
namespace {

// The least size of `size`'s aspect that covers `target`.
Size coverSize(Size size, Size target) {
  // The larger ratio covers both sides: 4000x3000 over 1920x1080 takes max(0.48, 0.36) and gives
  // 1920x1440.
  const double scale = std::max(static_cast<double>(target.width) / size.width,
                                static_cast<double>(target.height) / size.height);
  // Without the 1e-9, floating-point error just above a whole number would add a pixel; max keeps
  // each side no smaller than the target.
  return {std::max(target.width, static_cast<int>(std::ceil(size.width * scale - 1e-9))),
          std::max(target.height, static_cast<int>(std::ceil(size.height * scale - 1e-9)))};
}

}  // namespace

std::shared_ptr<Image> filledCopy(const Image& image, Size size) {
  if (size.width <= 0 || size.height <= 0 || !image.wellFormed() || !detail::startVips()) return nullptr;
  const Size cover = coverSize(image.size(), size);
  const detail::QuietVips quiet;
  try {
    vips::VImage scaled = detail::viewOf(image);
    if (cover != image.size()) {
      // Each side has its own factor because rounding up shifts them apart: 1000x333 covering
      // 500x100 becomes 500x167, so 0.5 across but about 0.5015 down.
      scaled = scaled.resize(static_cast<double>(cover.width) / image.width,
                             vips::VImage::option()->set("vscale", static_cast<double>(cover.height) / image.height));
    }
    // resize may land a pixel short: repeat the border before the crop.
    scaled = scaled.embed(0, 0, std::max(scaled.width(), size.width), std::max(scaled.height(), size.height),
                          vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
    // An odd surplus loses its extra pixel at the right or bottom: 5 spare columns leave 2 on the
    // left and 3 on the right.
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
  // With no stored size to go by, the decode is fitted inside `size` and filledCopy makes up the
  // difference.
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
