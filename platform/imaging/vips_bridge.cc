#include "platform/imaging/vips_bridge.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/imaging/imaging_setup.h"

namespace imaging::detail {
namespace {

std::atomic<int> quietDecodes{0};

void onVipsMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (quietDecodes.load() > 0 || !message) return;
  static const std::string prefix = programName();
  std::fprintf(stderr, "%s: image library: %s\n", prefix.c_str(), message);
}

}  // namespace

QuietVips::QuietVips() { quietDecodes.fetch_add(1); }
QuietVips::~QuietVips() { quietDecodes.fetch_sub(1); }

bool startVips(std::string* why) {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
#ifdef __GLIBC__
    // Image buffers (megabytes each, made and freed on every switch, on several threads) are mapped
    // and unmapped whole, and threads share few heaps: otherwise the allocator's growing mmap
    // threshold and per-thread arenas keep freed buffers as fragments, and a host switching for days
    // creeps upwards.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
    static const std::string name = programName();
    started = VIPS_INIT(name.c_str()) == 0;
    if (started) {
      g_log_set_handler("VIPS",
                        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                    G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_CRITICAL),
                        onVipsMessage, nullptr);
      // Nothing is reused between switches, and a photo file replaced under the same name must be read
      // afresh: the operation cache would keep both old pixels and memory.
      vips_cache_set_max(0);
      vips_cache_set_max_mem(0);
      vips_cache_set_max_files(0);
      // One worker per pipeline: the work that gains from more threads (the blur) runs on our own
      // pool, and a switch's pipelines overlapping with the one prepared ahead would otherwise make
      // libvips start and end workers all the time. So the host's thread count stays constant and
      // "one thread" means one for the whole switch.
      vips_concurrency_set(1);
      // A photo is only ever read by the loaders made for photos (JPEG, PNG, WebP, HEIF/AVIF, TIFF,
      // GIF): whatever a file's name says, its bytes pick the loader, so a PDF, an SVG, a text matrix
      // or anything the catch-all loader takes must never reach one. The loaders libvips marks
      // untrusted go, and these by name too, the matrix loader not being marked.
      vips_block_untrusted_set(TRUE);
      for (const char* loader : {"VipsForeignLoadPdf", "VipsForeignLoadSvg", "VipsForeignLoadMatrix",
                                 "VipsForeignLoadMagick", "VipsForeignLoadCsv"}) {
        vips_operation_block_set(loader, TRUE);
      }
    }
  });
  if (!started && why) *why = "the image library could not start";
  return started;
}

vips::VImage viewOf(const Image& image) {
  return vips::VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(), image.width,
                                       image.height, image.bands, VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

vips::VImage toVips(const Image& image) {
  vips::VImage wrapped = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()),
                                                      image.pixels.size(), image.width, image.height,
                                                      image.bands, VIPS_FORMAT_UCHAR);
  // Own the pixels: the result may outlive `image`.
  return wrapped.copy_memory().copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

Image fromVips(vips::VImage in) {
  if (in.interpretation() != VIPS_INTERPRETATION_sRGB || in.format() != VIPS_FORMAT_UCHAR) {
    in = in.colourspace(VIPS_INTERPRETATION_sRGB);
  }
  if (in.format() != VIPS_FORMAT_UCHAR) in = in.cast(VIPS_FORMAT_UCHAR);
  if (in.bands() == 1) in = in.bandjoin({in, in});
  if (in.bands() == 2) {
    vips::VImage grey = in.extract_band(0);
    in = grey.bandjoin({grey, grey, in.extract_band(1)});
  }
  if (in.bands() > 4) in = in.extract_band(0, vips::VImage::option()->set("n", 4));
  Image out;
  out.width = in.width();
  out.height = in.height();
  out.bands = in.bands();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * out.bands);
  // Straight into our own buffer: no second copy of the pixels on the way.
  vips::VImage target = vips::VImage::new_from_memory(out.pixels.data(), out.pixels.size(), out.width, out.height,
                                                     out.bands, VIPS_FORMAT_UCHAR);
  in.write(target);
  return out;
}

std::string takeVipsError(const vips::VError& e) {
  std::string text = e.what();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // libvips joins several lines; one line reads better in a log.
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text.empty() ? std::string("unknown image error") : text;
}

}  // namespace imaging::detail
