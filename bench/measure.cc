// One image operation on a given file, timed in-process: Lumiroll's side of bench/compare.sh, which
// runs the peers on the same files.
//
//   lumiroll_measure copy IN REPS                    a copy of IN's decoded pixels
//   lumiroll_measure blur IN OUT SIGMA THREADS REPS  the wallpaper blur (IN decoded first, OUT as PNG)
//   lumiroll_measure switch IN OUT W H SIGMA REPS    a whole switch: IN fitted into WxH, blurred,
//                                                    written to OUT as JPEG (threads from
//                                                    LUMIROLL_IMAGE_THREADS)
// Prints the fastest repetition in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/gaussian_blur.h"
#include "tweak/switcher/blur_photo.h"

namespace {

double fastest(int reps, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < std::max(reps, 1); ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

int usage() {
  std::fprintf(stderr,
               "usage: lumiroll_measure copy IN REPS | blur IN OUT SIGMA THREADS REPS | switch IN OUT W H SIGMA REPS\n");
  return 2;
}

std::shared_ptr<imaging::Image> load(const char* path) {
  imaging::DecodeResult r = imaging::decodeFile(path);
  if (!r.image) std::fprintf(stderr, "%s\n", r.error.c_str());
  return r.image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string what = argv[1];
  if (what == "copy" && argc == 4) {
    auto image = load(argv[2]);
    if (!image) return 1;
    std::vector<std::uint8_t> copy(image->pixels.size());
    const double ms = fastest(std::atoi(argv[3]), [&] {
      std::memcpy(copy.data(), image->pixels.data(), copy.size());
      asm volatile("" : : "r"(copy.data()) : "memory");
    });
    std::printf("%.3f\n", ms);
    return 0;
  }
  if (what == "blur" && argc == 7) {
    auto image = load(argv[2]);
    if (!image) return 1;
    const double sigma = std::atof(argv[4]);
    const int threads = std::atoi(argv[5]);
    imaging::Image out;
    const double ms = fastest(std::atoi(argv[6]), [&] { out = imaging::gaussianBlur(*image, sigma, threads); });
    if (!imaging::writePng(out, argv[3])) return 1;
    std::printf("%.3f\n", ms);
    return 0;
  }
  if (what == "switch" && argc == 8) {
    const imaging::Size screen{std::atoi(argv[4]), std::atoi(argv[5])};
    const int radius = std::atoi(argv[6]);
    bool ok = true;
    const double ms = fastest(std::atoi(argv[7]), [&] {
      imaging::DecodeResult decoded = imaging::decodeFullScreen(argv[2], screen);
      imaging::ImageRef image = decoded.image;
      if (image && radius > 0) image = tweak::blurPhoto(image, radius);
      ok = image && imaging::writeJpeg(*image, argv[3], 90);
    });
    if (!ok) return 1;
    std::printf("%.3f\n", ms);
    return 0;
  }
  return usage();
}
