// Internal to the imaging area: JPEG decoding straight through libjpeg-turbo, at any of its DCT scales
// (1/8 to 8/8), into our own buffer. A photo is fitted to the screen from the smallest such scale that
// still covers the fit, so the resize that follows reads as few pixels as it can.
#pragma once

#include <optional>
#include <string>

#include "platform/imaging/image.h"
#include "platform/imaging/reduce.h"

namespace imaging::detail {

struct JpegDecode {
  std::optional<Image> image;  // 8-bit RGB, 3 bands
  std::string error;           // when it failed: why (a broken or truncated file)
  // True when libjpeg cannot give RGB for this file (CMYK, YCCK, more than 8 bits): nothing was decoded
  // and the caller takes its general path.
  bool unsupported = false;
};

// Decodes the JPEG read from the descriptor's start at eighths/8 of its stored size (eighths 1 to 8;
// each side rounded up, as libjpeg does). The descriptor stays open.
JpegDecode decodeJpeg(int fd, int eighths);

// The same, resampled as it decodes by the reduce (reduce.h) onto the output of `across` and `down`,
// axes on the photo as stored at full size: pixel centres land where a full decode has them, and no
// image of the decoded size is made.
JpegDecode decodeJpegResampled(int fd, int eighths, const Axis& across, const Axis& down);

// The scale (eighths) the fastest decode covering `fit` takes: the least covering one, or a faster
// larger one.
int fastestCoveringEighths(Size stored, Size fit);

// The least of 1 to 8 whose eighths of `stored` still cover `fit` on both sides; 8 when none smaller does.
int jpegScaleEighths(Size stored, Size fit);

}  // namespace imaging::detail
