// Lumiroll's side of bench/compare.py: image operations timed in-process, on request.
//
//   lumiroll_measure serve            reads requests from standard input, one per line, and answers
//                                     each with one line (the fastest repetition in milliseconds, or
//                                     "error ..."):
//     load IN                          decode IN (as the blur's input)
//     blur SIGMA THREADS REPS [OUT]    the wallpaper blur of the loaded image (OUT: saved as PNG)
//     switch IN OUT W H RADIUS REPS    a whole switch: IN fitted into WxH, blurred when RADIUS > 0,
//                                      written to OUT as JPEG q90 (threads from LUMIROLL_IMAGE_THREADS)
//     copy REPS                        a copy of the loaded image's pixels (the buffer cache-warm)
//     dram MEGABYTES REPS              a copy between two buffers of that size (far past the caches):
//                                      answers GB/s
//   lumiroll_measure switch IN OUT W H RADIUS REPS   one request, for peak-memory runs
// Every timed request runs once untimed first, so page faults and first-use costs stay out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/gaussian_blur.h"
#include "tweak/switcher/blur_photo.h"

namespace {

double fastest(int reps, const std::function<void()>& run) {
  run();
  double best = 1e300;
  for (int i = 0; i < std::max(reps, 1); ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string switchOnce(const std::string& in, const std::string& out, imaging::Size screen, int radius, int reps) {
  bool ok = true;
  const double ms = fastest(reps, [&] {
    // As the switcher decodes: no finer than the blur that follows lets detail survive.
    imaging::DecodeResult decoded =
        radius > 0 ? imaging::decodeFullScreenForBlur(in, screen, radius) : imaging::decodeFullScreen(in, screen);
    imaging::ImageRef image = decoded.image;
    if (image && radius > 0) image = tweak::blurPhoto(image, radius);
    ok = image && imaging::writeJpeg(*image, out, 90);
  });
  if (!ok) return "error: the switch failed";
  char line[64];
  std::snprintf(line, sizeof line, "%.3f", ms);
  return line;
}

class Server {
 public:
  std::string answer(const std::string& request) {
    std::istringstream in(request);
    std::string what;
    in >> what;
    char line[64];
    if (what == "load") {
      std::string path;
      in >> path;
      imaging::DecodeResult r = imaging::decodeFile(path);
      if (!r.image) return "error: " + r.error;
      image_ = r.image;
      return "ok";
    }
    if (what == "blur" && image_) {
      double sigma = 0;
      int threads = 0, reps = 0;
      std::string out;
      in >> sigma >> threads >> reps >> out;
      imaging::Image blurred;
      const double ms = fastest(reps, [&] { blurred = imaging::gaussianBlur(*image_, sigma, threads); });
      if (!out.empty() && !imaging::writePng(blurred, out)) return "error: cannot write " + out;
      std::snprintf(line, sizeof line, "%.3f", ms);
      return line;
    }
    if (what == "switch") {
      std::string src, dst;
      int w = 0, h = 0, radius = 0, reps = 0;
      in >> src >> dst >> w >> h >> radius >> reps;
      return switchOnce(src, dst, {w, h}, radius, reps);
    }
    if (what == "copy" && image_) {
      int reps = 0;
      in >> reps;
      std::vector<std::uint8_t> copy(image_->pixels.size());
      const double ms = fastest(reps, [&] {
        std::memcpy(copy.data(), image_->pixels.data(), copy.size());
        asm volatile("" : : "r"(copy.data()) : "memory");
      });
      std::snprintf(line, sizeof line, "%.3f", ms);
      return line;
    }
    if (what == "dram") {
      std::size_t megabytes = 0;
      int reps = 0;
      in >> megabytes >> reps;
      const std::size_t bytes = megabytes << 20;
      std::vector<std::uint8_t> a(bytes, 1), b(bytes, 2);
      const double ms = fastest(reps, [&] {
        std::memcpy(b.data(), a.data(), bytes);
        asm volatile("" : : "r"(b.data()) : "memory");
      });
      // Read and written once each.
      std::snprintf(line, sizeof line, "%.3f", 2.0 * static_cast<double>(bytes) / (ms * 1e6));
      return line;
    }
    return "error: unknown or out-of-order request: " + request;
  }

 private:
  std::shared_ptr<imaging::Image> image_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "serve" && argc == 2) {
    Server server;
    for (std::string request; std::getline(std::cin, request);) std::cout << server.answer(request) << std::endl;
    return 0;
  }
  if (what == "switch" && argc == 8) {
    const std::string answer =
        switchOnce(argv[2], argv[3], {std::atoi(argv[4]), std::atoi(argv[5])}, std::atoi(argv[6]), std::atoi(argv[7]));
    std::printf("%s\n", answer.c_str());
    return answer.rfind("error", 0) == 0 ? 1 : 0;
  }
  std::fprintf(stderr, "usage: lumiroll_measure serve | switch IN OUT W H RADIUS REPS\n");
  return 2;
}
