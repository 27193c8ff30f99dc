// libvips in-process, the peer bench/compare.py runs beside Lumiroll: the same requests as
// `lumiroll_measure serve` (load, blur, switch, fitsave, monitor; see measure.cc), answered through libvips' C API, so
// its figures carry no process start or file copies. The operation cache is off: a repeated request
// must compute again.
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Runs once untimed, then at least once timed even when reps is 0 or negative. The first failing
// run ends the loop and leaves ok false; best may then still be 1e300, so callers pass both to
// milliseconds(), which drops the figure.
double fastest(int reps, const std::function<bool()>& run, bool& ok) {
  ok = run();
  double best = 1e300;
  for (int i = 0; ok && i < std::max(reps, 1); ++i) {
    const auto start = std::chrono::steady_clock::now();
    ok = run();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string milliseconds(double ms, bool ok) {
  if (!ok) return std::string("error: ") + vips_error_buffer();
  char line[64];
  std::snprintf(line, sizeof line, "%.3f", ms);
  return line;
}

class Server {
 public:
  ~Server() {
    if (image_) g_object_unref(image_);
  }

  std::string answer(const std::string& request) {
    std::istringstream in(request);
    std::string what;
    in >> what;
    bool ok = false;
    if (what == "load") {
      std::string path;
      in >> path;
      if (image_) g_object_unref(image_);
      // Decoded into memory once, as the other contenders hold their input.
      VipsImage* file = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_RANDOM, nullptr);
      image_ = file ? vips_image_copy_memory(file) : nullptr;
      if (file) g_object_unref(file);
      return image_ ? "ok" : std::string("error: ") + vips_error_buffer();
    }
    if (what == "blur" && image_) {
      double sigma = 0;
      int threads = 0, reps = 0;
      std::string out;
      in >> sigma >> threads >> reps >> out;
      vips_concurrency_set(threads);
      void* pixels = nullptr;
      std::size_t size = 0;
      const double ms = fastest(reps, [&] {
        g_free(pixels);
        pixels = nullptr;
        VipsImage* blurred = nullptr;
        if (vips_gaussblur(image_, &blurred, sigma, nullptr)) return false;
        pixels = vips_image_write_to_memory(blurred, &size);
        if (pixels && !out.empty()) {
          VipsImage* copy = vips_image_new_from_memory_copy(pixels, size, blurred->Xsize, blurred->Ysize,
                                                            blurred->Bands, blurred->BandFmt);
          const bool saved = copy && vips_image_write_to_file(copy, out.c_str(), nullptr) == 0;
          if (copy) g_object_unref(copy);
          out.clear();
          if (!saved) return false;
        }
        g_object_unref(blurred);
        return pixels != nullptr;
      }, ok);
      g_free(pixels);
      return milliseconds(ms, ok);
    }
    if (what == "monitor") {
      std::string src, dst;
      int w = 0, h = 0, reps = 0;
      in >> src >> dst >> w >> h >> reps;
      const double ms = fastest(reps, [&] {
        // Covering the monitor and cropped around the centre, in the one call libvips has for it.
        VipsImage* filled = nullptr;
        if (vips_thumbnail(src.c_str(), &filled, w, "height", h, "size", VIPS_SIZE_BOTH, "crop",
                           VIPS_INTERESTING_CENTRE, nullptr)) {
          return false;
        }
        const bool saved = vips_jpegsave(filled, dst.c_str(), "Q", 92, nullptr) == 0;
        g_object_unref(filled);
        return saved;
      }, ok);
      return milliseconds(ms, ok);
    }
    if (what == "switch" || what == "fitsave") {
      // fitsave: the same pipeline once, untimed, its image saved as PNG before any JPEG encode.
      std::string src, dst;
      int w = 0, h = 0, radius = 0, reps = 0;
      in >> src >> dst >> w >> h >> radius >> reps;
      const bool png = what == "fitsave";
      const double ms = fastest(png ? 0 : reps, [&] {
        VipsImage* fitted = nullptr;
        if (vips_thumbnail(src.c_str(), &fitted, w, "height", h, "size", VIPS_SIZE_DOWN, nullptr)) return false;
        VipsImage* done = fitted;
        if (radius > 0) {
          if (vips_gaussblur(fitted, &done, radius, nullptr)) {
            g_object_unref(fitted);
            return false;
          }
          g_object_unref(fitted);
        }
        const bool saved = (png ? vips_pngsave(done, dst.c_str(), nullptr) : vips_jpegsave(done, dst.c_str(), "Q", 90, nullptr)) == 0;
        g_object_unref(done);
        return saved;
      }, ok);
      return milliseconds(ms, ok);
    }
    return "error: unknown or out-of-order request: " + request;
  }

 private:
  VipsImage* image_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) return 1;
  vips_cache_set_max(0);
  if (argc == 2 && std::string(argv[1]) == "serve") {
    Server server;
    // std::endl flushes each answer, so a caller waiting on a pipe gets it before sending the next
    // request.
    for (std::string request; std::getline(std::cin, request);) std::cout << server.answer(request) << std::endl;
    return 0;
  }
  std::fprintf(stderr, "usage: vips_peer serve\n");
  return 2;
}
