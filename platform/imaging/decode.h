// Reading photos: decode a file, apply its orientation, fit it to the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/imaging/image.h"

namespace imaging {

// Photos whose header claims more pixels than this are refused before any pixel is decoded, so
// memory stays bounded whatever a file claims (about 100 megapixels: far above any camera's photo).
inline constexpr std::int64_t kMaxSourcePixels = 100'000'000;

struct DecodeResult {
  std::shared_ptr<Image> image;  // null on failure
  std::string error;             // on failure: what failed, naming the file
};

// The full-screen image of a photo file: decoded, orientation applied, fitted inside `screen` with its
// aspect kept, never enlarged. A JPEG is decoded at the fastest DCT scale that still covers the fit
// and resampled as it decodes, straight to the fit (a Lanczos kernel, pixel centres where a
// full-size decode has them); no copy of the decoded size is made. Truncated, empty, unreadable,
// non-image and oversized files fail with an error.
DecodeResult decodeFullScreen(const std::filesystem::path& path, Size screen);

// The upright size of the photo in `path` (its orientation applied), read from its header alone;
// none when it is no image this decoder reads (as decodeFullScreen, only regular, non-empty files).
std::optional<Size> photoSize(const std::filesystem::path& path);

// The same image, for a caller that blurs it next with standard deviation `sigma` (pixels of the
// fit; sigma <= 0 is decodeFullScreen). A JPEG is decoded at a DCT scale covering kBlurredDecodeFiner
// times the fit, never coarser: a scaled decode averages levels rather than light over its pixels and
// filters detail finer than them poorly, and what it aliases or darkens survives even a strong blur;
// the resampling from twice the fit filters it as a full decode would.
DecodeResult decodeFullScreenForBlur(const std::filesystem::path& path, Size screen, double sigma);

inline constexpr int kBlurredDecodeFiner = 2;

// The whole photo at its own size, orientation applied; the same checks as decodeFullScreen.
DecodeResult decodeFile(const std::filesystem::path& path);

// The image fitted inside `screen`, aspect kept, never enlarged (a copy when it already fits). Null
// when `screen` or the image is empty.
std::shared_ptr<Image> fitInside(const Image& image, Size screen);

// The DCT scale a JPEG of `stored` size is decoded at for a fit of `fit` (both in the stored
// orientation): the largest of 2, 4 and 8 whose scaled size still covers the fit, or 1.
int jpegShrinkFactor(Size stored, Size fit);

// The size fitInside gives an image of `size`: the largest that fits inside `screen` with the
// aspect kept, each side at least 1 pixel; `size` itself when it fits already.
Size fittedSize(Size size, Size screen);

namespace detail {

// The least size of `size`'s aspect that covers `target`.
Size coverSize(Size size, Size target);

// A JPEG libjpeg reads, decoded as decodeFullScreen does but scaled to cover `size` and cropped to it
// around the centre, in one resampling. No image and no error: not such a JPEG (decodeFilled takes the
// general way).
DecodeResult decodeFilledJpeg(const std::filesystem::path& path, Size size);

}  // namespace detail

}  // namespace imaging
