// Lumiroll's side of bench/compare.py: image operations timed in-process, on request.
//
//   lumiroll_measure serve            reads requests from standard input, one per line, and answers
//                                     each with one line (the fastest repetition in milliseconds, or
//                                     "error ..."):
//     load IN                          decode IN (as the blur's input)
//     blur SIGMA THREADS REPS [OUT]    the wallpaper blur of the loaded image (OUT: saved as PNG)
//     switch IN OUT W H RADIUS REPS    a whole switch: IN fitted into WxH, blurred when RADIUS > 0,
//                                      written to OUT as JPEG q90 (threads from LUMIROLL_IMAGE_THREADS)
//     fitsave IN PNG W H RADIUS        the switch's image once, untimed, saved as PNG before any JPEG
//                                      encode (for its accuracy)
//     monitor IN OUT W H REPS          a desktop monitor's copy: IN covering WxH, cropped around the
//                                      centre, written to OUT as JPEG q92
//     fit IN W H REPS                  IN decoded and fitted into WxH, nothing saved
//     limit IN OUT W H REPS [fill]     the least an unblurred switch (or with `fill`, a monitor's copy)
//                                      must do, in two parts: libjpeg's decode of IN at the fastest DCT
//                                      scale covering the output, rows read into one row's buffer; the
//                                      encode of the output to OUT. Answers "DECODE_MS ENCODE_MS"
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


#include <jpeglib.h>

#include "hosts/command_line/imaging_start.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/decode_jpeg.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/fill.h"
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

// The switch's image: decoded as the switcher decodes, blurred when `radius` > 0.
imaging::ImageRef switchImage(const std::string& in, imaging::Size screen, int radius) {
  imaging::DecodeResult decoded =
      radius > 0 ? imaging::decodeFullScreenForBlur(in, screen, radius) : imaging::decodeFullScreen(in, screen);
  imaging::ImageRef image = decoded.image;
  if (image && radius > 0) image = tweak::blurPhoto(image, radius);
  return image;
}

std::string switchOnce(const std::string& in, const std::string& out, imaging::Size screen, int radius, int reps) {
  bool ok = true;
  const double ms = fastest(reps, [&] {
    imaging::ImageRef image = switchImage(in, screen, radius);
    ok = image && imaging::writeJpeg(*image, out, 90);
  });
  if (!ok) return "error: the switch failed";
  char line[64];
  std::snprintf(line, sizeof line, "%.3f", ms);
  return line;
}

// libjpeg's decode alone at `eighths`, every row read into the same buffer: none of our own work.
bool decodeOnly(const std::string& in, int eighths) {
  std::FILE* file = std::fopen(in.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  info.scale_num = static_cast<unsigned>(eighths);
  info.scale_denom = 8;
  jpeg_start_decompress(&info);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW at = row.data();
    jpeg_read_scanlines(&info, &at, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

// `fill`: a monitor's copy (covering `screen`, cropped, q92) rather than a fit.
std::string limitOf(const std::string& in, const std::string& out, imaging::Size screen, int reps, bool fill) {
  const std::optional<imaging::Size> stored = imaging::photoSize(in);
  imaging::DecodeResult made = fill ? imaging::decodeFilled(in, screen) : imaging::decodeFullScreen(in, screen);
  if (!stored || !made.image) return "error: cannot decode " + in;
  const imaging::Size covered = fill ? imaging::detail::coverSize(*stored, screen) : made.image->size();
  const int eighths = imaging::detail::fastestCoveringEighths(*stored, covered);
  bool ok = true;
  const double decode = fastest(reps, [&] { ok = decodeOnly(in, eighths) && ok; });
  const double encode = fastest(reps, [&] { ok = imaging::writeJpeg(*made.image, out, fill ? 92 : 90) && ok; });
  if (!ok) return "error: the limit's steps failed";
  char line[64];
  std::snprintf(line, sizeof line, "%.3f %.3f", decode, encode);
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
    if (what == "fitsave") {
      std::string src, png;
      int w = 0, h = 0, radius = 0;
      in >> src >> png >> w >> h >> radius;
      imaging::ImageRef image = switchImage(src, {w, h}, radius);
      return image && imaging::writePng(*image, png) ? "ok" : "error: cannot make or save " + png;
    }
    if (what == "monitor") {
      std::string src, dst;
      int w = 0, h = 0, reps = 0;
      in >> src >> dst >> w >> h >> reps;
      bool ok = true;
      const double ms = fastest(reps, [&] {
        imaging::DecodeResult filled = imaging::decodeFilled(src, {w, h});
        ok = filled.image && imaging::writeJpeg(*filled.image, dst, 92) && ok;
      });
      if (!ok) return "error: cannot make the monitor's copy of " + src;
      std::snprintf(line, sizeof line, "%.3f", ms);
      return line;
    }
    if (what == "fit") {
      std::string src;
      int w = 0, h = 0, reps = 0;
      in >> src >> w >> h >> reps;
      bool ok = true;
      const double ms = fastest(reps, [&] { ok = imaging::decodeFullScreen(src, {w, h}).image && ok; });
      if (!ok) return "error: cannot decode " + src;
      std::snprintf(line, sizeof line, "%.3f", ms);
      return line;
    }
    if (what == "limit") {
      std::string src, dst, shape;
      int w = 0, h = 0, reps = 0;
      in >> src >> dst >> w >> h >> reps >> shape;
      return limitOf(src, dst, {w, h}, reps, shape == "fill");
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
  hosts::startImaging();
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
