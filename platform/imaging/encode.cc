/*
 * Encodes an Image to JPEG or PNG bytes in memory with libvips, then hands the finished bytes to
 * foundation::replaceFile. The whole encoding exists before the path is touched, so a failed
 * encode leaves the target file as it was. libvips exceptions stop in encodeImage, and the file
 * writers report them as false.
 */
#include "platform/imaging/encode.h"

#include <algorithm>

#include "platform/foundation/replace_file.h"
#include "platform/imaging/vips_bridge.h"

namespace imaging {

using vips::VImage;

std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFormat format,
                                                     const EncodeOptions& options) {
  if (!image.wellFormed() || !detail::startVips()) return std::nullopt;
  try {
    // The encoder only reads the pixels, and `image` outlives it.
    VImage in = detail::viewOf(image);
    void* data = nullptr;
    size_t length = 0;
    if (format == ImageFormat::Jpeg) {
      if (in.bands() == 4) in = in.flatten(VImage::option()->set("background", std::vector<double>{0, 0, 0}));
      // Setting metadata changes an image in place, so the orientation goes on a copy. A value
      // outside 2 to 8 is not set at all.
      if (options.orientation >= 2 && options.orientation <= 8) {
        in = in.copy();
        in.set("orientation", options.orientation);
      }
      in.write_to_buffer(".jpg", &data, &length,
                         VImage::option()->set("Q", std::clamp(options.quality, 1, 100)));
    } else {
      in.write_to_buffer(".png", &data, &length);
    }
    // The encoder's buffer belongs to the caller and comes from GLib, so its bytes are copied out
    // before g_free.
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
    g_free(data);
    return out;
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return std::nullopt;
  }
}

bool writeJpeg(const Image& image, const std::filesystem::path& path, int quality, int orientation) {
  auto bytes = encodeImage(image, ImageFormat::Jpeg, {quality, orientation});
  // replaceFile's result tests true on failure, hence the negation.
  return bytes && !foundation::replaceFile(path, *bytes);
}

bool writePng(const Image& image, const std::filesystem::path& path) {
  auto bytes = encodeImage(image, ImageFormat::Png);
  return bytes && !foundation::replaceFile(path, *bytes);
}

}  // namespace imaging
