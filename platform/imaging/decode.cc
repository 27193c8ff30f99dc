#include "platform/imaging/decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/foundation/file_descriptor.h"
#include "platform/imaging/decode_jpeg.h"
#include "platform/imaging/reduce.h"
#include "platform/imaging/vips_bridge.h"

namespace imaging {
namespace {

using vips::VImage;

DecodeResult failure(const std::filesystem::path& path, const std::string& what) {
  return {nullptr, path.string() + ": " + what};
}

// resize may land a pixel off the exact target: trim or pad by repeating the last row or column.
VImage exactSize(VImage image, Size target) {
  if (image.width() == target.width && image.height() == target.height) return image;
  return image
      .embed(0, 0, std::max(image.width(), target.width), std::max(image.height(), target.height),
             VImage::option()->set("extend", VIPS_EXTEND_COPY))
      .crop(0, 0, target.width, target.height);
}

// Why the file just opened as `fd` cannot be decoded (read errno right after the open); empty when it can.
std::string unreadableReason(int fd) {
  if (fd < 0) return std::string("cannot open: ") + std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::string("cannot read: ") + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size == 0) return "the file is empty";
  return {};
}

// The EXIF orientation a header carries: 1 (upright) when it has none or an invalid one.
int orientationOf(const VImage& header) {
  if (header.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
  const int orientation = header.get_int(VIPS_META_ORIENTATION);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// The sizes a fit works with: the photo as stored, and its fit inside the screen both upright and in
// the stored orientation.
struct Fit {
  int orientation = 1;
  Size stored, fitStored;
};

Fit fitOf(const VImage& header, Size screen) {
  Fit f;
  f.orientation = orientationOf(header);
  const bool turned = f.orientation >= 5;  // 5 to 8 swap the sides
  f.stored = {header.width(), header.height()};
  const Size upright = turned ? Size{f.stored.height, f.stored.width} : f.stored;
  const Size fit = fittedSize(upright, screen);
  f.fitStored = turned ? Size{fit.height, fit.width} : fit;
  return f;
}

bool isJpeg(const VImage& header) {
  return header.get_typeof("vips-loader") != 0 &&
         std::string_view(header.get_string("vips-loader")).starts_with("jpegload");
}

// An image in the stored orientation with EXIF `orientation`, turned upright. The pixels from libjpeg
// carry no metadata: the orientation is set on them here.
VImage turned(VImage image, int orientation) {
  // Turning needs the pixels in any order; the image is screen-sized by now.
  image = image.copy_memory();
  image.set(VIPS_META_ORIENTATION, orientation);
  return image.autorot();
}

// A decoded image (in the stored orientation) resized once to the exact fit and then turned upright.
VImage resizedAndTurned(VImage image, const Fit& fit) {
  if (image.width() != fit.fitStored.width || image.height() != fit.fitStored.height) {
    const bool alpha = image.has_alpha();
    const VipsBandFormat format = image.format();
    // Colour weighted by coverage, so transparent pixels lend no colour as they are resampled.
    if (alpha) image = image.premultiply();
    image = image.resize(static_cast<double>(fit.fitStored.width) / image.width(),
                         VImage::option()->set("vscale", static_cast<double>(fit.fitStored.height) / image.height()));
    if (alpha) image = image.unpremultiply().cast(format);
    image = exactSize(image, fit.fitStored);
  }
  return fit.orientation == 1 ? image : turned(image, fit.orientation);
}

// The photo fitted inside `screen` the lean way, through libvips: a JPEG decoded straight at the
// smallest of its DCT scales 1/2, 1/4, 1/8 that still covers the fit, resized once to the exact size in
// its stored orientation, and only then turned upright (on the small image). No full-size copy is made.
VImage fittedFromSource(const vips::VSource& source, const VImage& header, const Fit& fit) {
  const int shrink = isJpeg(header) ? jpegShrinkFactor(fit.stored, fit.fitStored) : 1;
  auto options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
  if (shrink > 1) options->set("shrink", shrink);
  return resizedAndTurned(VImage::new_from_source(source, "", options), fit);
}

// What a decode makes of a JPEG, in its stored orientation: the axes of the output on the photo at
// its stored size, and the output size.
struct Onto {
  detail::Axis across, down;
  Size size() const { return {across.to, down.to}; }
};

// The photo scaled to cover `size` (upright) and cropped to it around the centre, in the stored
// orientation.
Onto fillOnto(const Fit& fit, Size size) {
  const Size target = fit.orientation >= 5 ? Size{size.height, size.width} : size;
  const Size cover = detail::coverSize(fit.stored, target);
  const double stepX = static_cast<double>(fit.stored.width) / cover.width;
  const double stepY = static_cast<double>(fit.stored.height) / cover.height;
  return {{fit.stored.width, target.width, (cover.width - target.width) / 2 * stepX, stepX},
          {fit.stored.height, target.height, (cover.height - target.height) / 2 * stepY, stepY}};
}

// Decoded by libjpeg at the fastest DCT scale that still covers the output and resampled straight
// onto it (a photo already of the output's size is decoded whole and kept as it is); none with
// `unsupported` set when libjpeg cannot give this file as RGB.
detail::JpegDecode decodedJpeg(int fd, Size stored, const Onto& onto, int finer) {
  const bool same = onto.size() == stored && onto.across.start == 0 && onto.down.start == 0;
  if (same) return detail::decodeJpeg(fd, 8);
  // The scale must cover the step of the resampling (`finer` times over), whatever part of the photo
  // the output shows.
  const auto covering = [&](int side, double step) {
    return std::min(side, static_cast<int>(std::ceil(finer * side / std::max(step, 1.0) - 1e-9)));
  };
  const Size covered{covering(stored.width, onto.across.step), covering(stored.height, onto.down.step)};
  return detail::decodeJpegResampled(fd, detail::fastestCoveringEighths(stored, covered), onto.across, onto.down);
}

// Opens the file ourselves and hands libvips the descriptor: a file name is then never parsed for
// loader options (libvips reads "name.jpg[shrink=8]" as options), whatever characters it holds.
// `screen` empty means no fitting; `fill` set means covering `*screen` and cropping to it.
DecodeResult decode(const std::filesystem::path& path, std::optional<Size> screen, bool fill = false, int finer = 1) {
  std::string why;
  if (!detail::startVips(&why)) return failure(path, why);
  if (screen && (screen->width <= 0 || screen->height <= 0)) return failure(path, "the screen size is empty");

  foundation::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (std::string reason = unreadableReason(fd.get()); !reason.empty()) return failure(path, reason);

  const detail::QuietVips quiet;
  try {
    vips::VSource source = vips::VSource::new_from_descriptor(fd.get());
    // The header alone: no pixel is decoded here.
    VImage header = VImage::new_from_source(source, "", VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    const std::int64_t pixels = static_cast<std::int64_t>(header.width()) * header.height();
    if (pixels > kMaxSourcePixels) {
      return failure(path, "larger than the " + std::to_string(kMaxSourcePixels / 1'000'000) + "-megapixel limit (" +
                               std::to_string(header.width()) + "x" + std::to_string(header.height()) + ")");
    }
    VImage decoded;
    if (screen) {
      const Fit fit = fitOf(header, *screen);
      if (isJpeg(header)) {
        const Onto onto = fill ? fillOnto(fit, *screen)
                               : Onto{detail::wholeAxis(fit.stored.width, fit.fitStored.width),
                                      detail::wholeAxis(fit.stored.height, fit.fitStored.height)};
        detail::JpegDecode jpeg = decodedJpeg(fd.get(), fit.stored, onto, finer);
        if (jpeg.image) {
          if (fit.orientation == 1) return {std::make_shared<Image>(std::move(*jpeg.image)), {}};
          return {std::make_shared<Image>(detail::fromVips(turned(detail::viewOf(*jpeg.image), fit.orientation))), {}};
        }
        if (!jpeg.unsupported) return failure(path, "cannot decode: " + jpeg.error);
      }
      if (fill) return {nullptr, {}};  // the general way, through a fitted copy (decodeFilled)
      ::lseek(fd.get(), 0, SEEK_SET);
      vips::VSource again = vips::VSource::new_from_descriptor(fd.get());
      decoded = fittedFromSource(again, header, fit);
    } else {
      decoded = VImage::new_from_source(source, "",
                                        VImage::option()
                                            ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                            ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
      // Turning reads the pixels out of order, which a sequential load cannot give: decode first.
      if (orientationOf(header) != 1) decoded = decoded.copy_memory().autorot();
    }
    auto image = std::make_shared<Image>(detail::fromVips(decoded));
    if (image->width <= 0 || image->height <= 0) return failure(path, "the image is empty");
    return {std::move(image), {}};
  } catch (const vips::VError& e) {
    return failure(path, "cannot decode: " + detail::takeVipsError(e));
  } catch (const std::exception& e) {
    return failure(path, std::string("cannot decode: ") + e.what());
  }
}

}  // namespace

DecodeResult decodeFullScreen(const std::filesystem::path& path, Size screen) { return decode(path, screen); }

std::optional<Size> photoSize(const std::filesystem::path& path) {
  if (!detail::startVips()) return std::nullopt;
  foundation::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!unreadableReason(fd.get()).empty()) return std::nullopt;
  const detail::QuietVips quiet;
  try {
    vips::VSource source = vips::VSource::new_from_descriptor(fd.get());
    VImage header = VImage::new_from_source(source, "", VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    if (header.width() <= 0 || header.height() <= 0) return std::nullopt;
    return orientationOf(header) >= 5 ? Size{header.height(), header.width()} : Size{header.width(), header.height()};
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return std::nullopt;
  }
}

DecodeResult decodeFile(const std::filesystem::path& path) { return decode(path, std::nullopt); }

DecodeResult decodeFullScreenForBlur(const std::filesystem::path& path, Size screen, double sigma) {
  return sigma > 0 ? decode(path, screen, false, kBlurredDecodeFiner) : decode(path, screen);
}

namespace detail {

Size coverSize(Size size, Size target) {
  const double scale = std::max(static_cast<double>(target.width) / size.width,
                                static_cast<double>(target.height) / size.height);
  return {std::max(target.width, static_cast<int>(std::ceil(size.width * scale - 1e-9))),
          std::max(target.height, static_cast<int>(std::ceil(size.height * scale - 1e-9)))};
}

DecodeResult decodeFilledJpeg(const std::filesystem::path& path, Size size) { return decode(path, size, true); }

}  // namespace detail

int jpegShrinkFactor(Size stored, Size fit) {
  int factor = 1;
  for (int candidate : {2, 4, 8}) {
    // libjpeg's scaled size rounds up.
    const int w = (stored.width + candidate - 1) / candidate, h = (stored.height + candidate - 1) / candidate;
    if (w >= fit.width && h >= fit.height) factor = candidate;
  }
  return factor;
}

Size fittedSize(Size size, Size screen) {
  if (size.width <= screen.width && size.height <= screen.height) return size;
  // Compare the aspects exactly in 64 bits: the side that limits is the one fitted exactly.
  const std::int64_t w = size.width, h = size.height, sw = screen.width, sh = screen.height;
  Size out;
  if (w * sh >= h * sw) {
    out.width = screen.width;
    out.height = static_cast<int>(std::llround(static_cast<double>(h) * sw / w));
  } else {
    out.height = screen.height;
    out.width = static_cast<int>(std::llround(static_cast<double>(w) * sh / h));
  }
  out.width = std::clamp(out.width, 1, screen.width);
  out.height = std::clamp(out.height, 1, screen.height);
  return out;
}

std::shared_ptr<Image> fitInside(const Image& image, Size screen) {
  if (screen.width <= 0 || screen.height <= 0 || image.width <= 0 || image.height <= 0) return nullptr;
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.bands) return nullptr;
  const Size target = fittedSize(image.size(), screen);
  if (target == image.size()) return std::make_shared<Image>(image);
  if (image.bands == 3) {
    return std::make_shared<Image>(detail::reduced(image, detail::wholeAxis(image.width, target.width),
                                                   detail::wholeAxis(image.height, target.height), 0));
  }
  if (!detail::startVips()) return nullptr;
  try {
    VImage in = detail::toVips(image);
    VImage out = in.resize(static_cast<double>(target.width) / image.width,
                           VImage::option()->set("vscale", static_cast<double>(target.height) / image.height));
    out = exactSize(out, target);
    return std::make_shared<Image>(detail::fromVips(out));
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return nullptr;
  }
}

}  // namespace imaging
