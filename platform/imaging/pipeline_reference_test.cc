// The wallpaper pipeline (decode, fit, blur in linear light) against the same pipeline done exactly in
// float64 on real photographs and a sharp generated one, at sizes from about 1x to 4x the screen that
// are no multiples of 8, so libjpeg's scaled sizes round. The images are compared before any encode:
// the saved JPEG's own loss is no part of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/imaging/decode.h"
#include "platform/imaging/decode_jpeg.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/fill.h"
#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/make.h"
#include "platform/imaging/reduce.h"
#include "platform/imaging/srgb.h"
#include "testing/temporary_folder.h"

namespace imaging {
namespace {

// Pictures in doubles, interleaved RGB.
struct Exact {
  int width = 0, height = 0;
  std::vector<double> v;
};

Exact exactOf(const Image& image) {
  return {image.width, image.height, std::vector<double>(image.pixels.begin(), image.pixels.end())};
}

double lanczos(double x) {
  x = std::abs(x);
  if (x < 1e-12) return 1;
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One side resampled: output pixel i centred at source coordinate start + (i + 0.5) * step, a
// Lanczos-3 kernel widened by the reduction, the border repeated. `along` steps between neighbours
// of a line, `across` between lines.
std::vector<double> resampled(const std::vector<double>& in, int from, int lines, std::size_t along,
                              std::size_t across, int to, double start, double step, std::size_t outAlong,
                              std::size_t outAcross) {
  std::vector<double> out(static_cast<std::size_t>(to) * lines * 3);
  const double widen = std::max(1.0, step);
  for (int i = 0; i < to; ++i) {
    const double centre = start + (i + 0.5) * step;
    std::vector<std::pair<int, double>> taps;
    double sum = 0;
    for (int j = static_cast<int>(std::floor(centre - 3 * widen)) - 1; j <= centre + 3 * widen + 1; ++j) {
      const double w = lanczos((j + 0.5 - centre) / widen);
      if (w == 0) continue;
      taps.emplace_back(std::clamp(j, 0, from - 1), w);
      sum += w;
    }
    for (int line = 0; line < lines; ++line) {
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (const auto& [j, w] : taps) v += w * in[j * along + line * across + c];
        out[i * outAlong + line * outAcross + c] = v / sum;
      }
    }
  }
  return out;
}

Exact exactResample(const Exact& in, const detail::Axis& x, const detail::Axis& y) {
  const std::vector<double> wide =
      resampled(in.v, in.width, in.height, 3, static_cast<std::size_t>(in.width) * 3, x.to, x.start, x.step, 3,
                static_cast<std::size_t>(x.to) * 3);
  const std::size_t row = static_cast<std::size_t>(x.to) * 3;
  return {x.to, y.to, resampled(wide, in.height, x.to, row, 3, y.to, y.start, y.step, row, 3)};
}

// The Gaussian of standard deviation `sigma` in linear light, sampled to 5 sigma (the weight left out
// is below a part in a million), the border repeated.
Exact exactBlur(const Exact& in, double sigma) {
  const int reach = static_cast<int>(std::ceil(5 * sigma));
  std::vector<double> k(2 * static_cast<std::size_t>(reach) + 1);
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += (k[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma)));
  for (double& w : k) w /= sum;
  const int W = in.width, H = in.height;
  std::vector<double> light(in.v.size());
  for (std::size_t i = 0; i < light.size(); ++i) light[i] = srgb::linearFromLevel(std::clamp(in.v[i], 0.0, 255.0));
  // Each line of one band copied out with its border repeated, then filtered.
  auto pass = [&](int n, int lines, std::size_t along, std::size_t across) {
    std::vector<double> line(static_cast<std::size_t>(n) + 2 * reach);
    std::vector<double> done(static_cast<std::size_t>(n));
    for (int l = 0; l < lines; ++l) {
      for (int c = 0; c < 3; ++c) {
        double* base = light.data() + l * across + c;
        for (int i = -reach; i < n + reach; ++i) line[i + reach] = base[std::clamp(i, 0, n - 1) * along];
        for (int i = 0; i < n; ++i) {
          double v = 0;
          for (std::size_t t = 0; t < k.size(); ++t) v += k[t] * line[i + t];
          done[i] = v;
        }
        for (int i = 0; i < n; ++i) base[i * along] = done[i];
      }
    }
  };
  pass(W, H, 3, static_cast<std::size_t>(W) * 3);
  pass(H, W, static_cast<std::size_t>(W) * 3, 3);
  Exact out{W, H, std::move(light)};
  for (double& v : out.v) v = srgb::levelFromLinear(std::clamp(v, 0.0, 1.0));
  return out;
}

double psnr(const Image& got, const Exact& want) {
  double sum = 0;
  // Levels outside 0 to 255 (a sharp kernel's overshoot) are the nearest an 8-bit image can hold.
  for (std::size_t i = 0; i < want.v.size(); ++i) sum += std::pow(got.pixels[i] - std::clamp(want.v[i], 0.0, 255.0), 2);
  const double mse = sum / want.v.size();
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The largest difference of the mean of any 8x8 block (and the partial ones at the edges), per band.
double worstBlockMean(const Image& got, const Exact& want) {
  double worst = 0;
  for (int by = 0; by < want.height; by += 8) {
    for (int bx = 0; bx < want.width; bx += 8) {
      for (int c = 0; c < 3; ++c) {
        double d = 0;
        int n = 0;
        for (int y = by; y < std::min(want.height, by + 8); ++y) {
          for (int x = bx; x < std::min(want.width, bx + 8); ++x, ++n) {
            const std::size_t i = (static_cast<std::size_t>(y) * want.width + x) * 3 + c;
            d += got.pixels[i] - want.v[i];
          }
        }
        worst = std::max(worst, std::abs(d / n));
      }
    }
  }
  return worst;
}

// A camera's JPEG: quality 90, chroma halved both ways.
void writeCameraJpeg(const Image& image, const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 2;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + static_cast<std::size_t>(info.next_scanline) * image.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// An axis on a photo's stored side, on the same side decoded at eighths/8 (libjpeg's size rounded up):
// pixel i of the decode covers stored pixels 8 i / eighths to 8 (i + 1) / eighths.
detail::Axis onDecoded(const detail::Axis& stored, int eighths) {
  return {(stored.from * eighths + 7) / 8, stored.to, stored.start * eighths / 8, stored.step * eighths / 8};
}

Image decodedAt(const std::filesystem::path& path, int eighths) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  detail::JpegDecode d = detail::decodeJpeg(fd, eighths);
  ::close(fd);
  EXPECT_TRUE(d.image) << d.error;
  return d.image ? std::move(*d.image) : Image{};
}

constexpr Size kScreen{240, 400};

// Photos: the fitted side is the screen's width times these, rounded to an odd number of pixels.
constexpr double kTimesTheScreen[] = {1.05, 1.45, 2.1, 2.9, 4.0};

struct Photo {
  std::string name;
  std::shared_ptr<Image> source;  // resampled to each size
};

std::vector<Photo> photos() {
  std::vector<Photo> found;
  // Debian's desktop backgrounds (mate-backgrounds, scripts/setup.sh): photographs of wood grain,
  // a butterfly on leaves, a stormy sky.
  for (const char* name : {"Wood", "TwoWings", "Storm"}) {
    const std::filesystem::path path = std::string("/usr/share/backgrounds/mate/nature/") + name + ".jpg";
    DecodeResult d = decodeFile(path);
    if (!d.image) {
      ADD_FAILURE() << d.error << " (scripts/setup.sh installs mate-backgrounds)";
      continue;
    }
    found.push_back({name, d.image});
  }
  // Taller than the screen: the height limits its fit.
  found.push_back({"camera", cameraLikeImage({1800, 4000})});
  return found;
}

TEST(PipelineReference, ExactOnRealPhotographsAtEveryRadiusAndSize) {
  test_support::TemporaryFolder folder;
  for (const Photo& photo : photos()) {
    const Image& source = *photo.source;
    const bool tall = source.height * kScreen.width > source.width * kScreen.height;
    for (std::size_t s = 0; s < std::size(kTimesTheScreen); ++s) {
      // The photo at this size, written as a camera writes it.
      const int side = (static_cast<int>((tall ? kScreen.height : kScreen.width) * kTimesTheScreen[s]) | 1);
      const int other = (static_cast<int>(std::lround(static_cast<double>(side) * (tall ? source.width : source.height) /
                                                      (tall ? source.height : source.width))) | 1);
      const Size size = tall ? Size{other, side} : Size{side, other};
      const Image scaled = detail::reduced(source, detail::wholeAxis(source.width, size.width),
                                           detail::wholeAxis(source.height, size.height));
      const auto path = folder / (photo.name + std::to_string(s) + ".jpg");
      writeCameraJpeg(scaled, path);
      const std::string what = photo.name + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
      const Size fit = fittedSize(size, kScreen);
      const detail::Axis x = detail::wholeAxis(size.width, fit.width), y = detail::wholeAxis(size.height, fit.height);

      // Unblurred: the exact fit of the photo as decoded at the covering scale (scaled decoding allowed,
      // no drift and no resampling error).
      DecodeResult ours = decodeFullScreen(path, kScreen);
      ASSERT_TRUE(ours.image) << ours.error;
      ASSERT_EQ(ours.image->size(), fit) << what;
      const int eighths = detail::fastestCoveringEighths(size, fit);
      const Exact scaledFit = exactResample(exactOf(decodedAt(path, eighths)), onDecoded(x, eighths),
                                            onDecoded(y, eighths));
      EXPECT_GE(psnr(*ours.image, scaledFit), 58) << what << " at " << eighths << "/8";

      // Blurred: against the whole photo decoded, fitted and blurred exactly.
      const Exact wholeFit = exactResample(exactOf(decodedAt(path, 8)), x, y);
      for (double radius : {5.0, 40.0}) {
        // The strongest blur on the smallest, middle and largest photos: it costs the most to do exactly.
        if (radius > 5 && s % 2 == 1) continue;
        DecodeResult forBlur = decodeFullScreenForBlur(path, kScreen, radius);
        ASSERT_TRUE(forBlur.image) << forBlur.error;
        const Image blurred = gaussianBlur(*forBlur.image, radius, 1);
        const Exact want = exactBlur(wholeFit, radius);
        EXPECT_GE(psnr(blurred, want), 55) << what << " radius " << radius;
        EXPECT_LE(worstBlockMean(blurred, want), 4) << what << " radius " << radius;
      }
    }
  }
}

// A monitor's copy is the photo covering the monitor, cropped around the centre, in one resampling
// from the covering scale: as exact as the fit.
TEST(PipelineReference, MonitorCopiesAreExactFillsOfTheCoveringScale) {
  test_support::TemporaryFolder folder;
  const Size photo{1001, 751};
  const auto path = folder / "camera.jpg";
  writeCameraJpeg(*cameraLikeImage(photo), path);
  for (Size monitor : {Size{320, 180}, Size{150, 300}, Size{1200, 700}}) {
    DecodeResult ours = decodeFilled(path, monitor);
    ASSERT_TRUE(ours.image) << ours.error;
    ASSERT_EQ(ours.image->size(), monitor);
    const Size cover = detail::coverSize(photo, monitor);
    const double sx = static_cast<double>(photo.width) / cover.width, sy = static_cast<double>(photo.height) / cover.height;
    const detail::Axis x{photo.width, monitor.width, (cover.width - monitor.width) / 2 * sx, sx};
    const detail::Axis y{photo.height, monitor.height, (cover.height - monitor.height) / 2 * sy, sy};
    const int eighths = detail::fastestCoveringEighths(photo, cover);
    const Exact want = exactResample(exactOf(decodedAt(path, eighths)), onDecoded(x, eighths),
                                     onDecoded(y, eighths));
    EXPECT_GE(psnr(*ours.image, want), 58) << monitor.width << "x" << monitor.height;
  }
}

// A photo stored turned (EXIF orientation 6, "turn 90 degrees clockwise to view") fills a monitor as the
// same photo stored upright does: the cover, the crop and the resampling work in the stored orientation.
TEST(PipelineReference, TurnedPhotosFillMonitorsAsUprightOnesDo) {
  test_support::TemporaryFolder folder;
  const auto upright = cameraLikeImage({751, 1001});
  Image stored;
  stored.width = upright->height;
  stored.height = upright->width;
  stored.pixels.resize(upright->pixels.size());
  for (int r = 0; r < stored.height; ++r) {
    for (int c = 0; c < stored.width; ++c) {
      for (int b = 0; b < 3; ++b) {
        stored.pixels[(static_cast<std::size_t>(r) * stored.width + c) * 3 + b] =
            upright->pixels[(static_cast<std::size_t>(c) * upright->width + (upright->width - 1 - r)) * 3 + b];
      }
    }
  }
  ASSERT_TRUE(writeJpeg(*upright, folder / "upright.jpg", 95));
  ASSERT_TRUE(writeJpeg(stored, folder / "turned.jpg", 95, 6));
  for (Size monitor : {Size{320, 180}, Size{300, 500}}) {
    DecodeResult a = decodeFilled(folder / "upright.jpg", monitor), b = decodeFilled(folder / "turned.jpg", monitor);
    ASSERT_TRUE(a.image && b.image) << a.error << b.error;
    ASSERT_EQ(b.image->size(), monitor);
    EXPECT_GE(psnr(*b.image, exactOf(*a.image)), 35) << monitor.width << "x" << monitor.height;
  }
}

}  // namespace
}  // namespace imaging
