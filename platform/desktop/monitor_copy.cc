/*
 * Scales a picture with libvips until it covers the monitor, cuts off what sticks out and returns
 * the result as JPEG bytes in memory.
 */
#include "platform/desktop/monitor_copy.h"

#include <vips/vips8>

namespace desktop {
namespace {
// As the device's own wallpaper files: no visible blocks.
constexpr int kQuality = 92;
}  // namespace

std::optional<std::string> monitorSizedJpeg(const std::filesystem::path& source, imaging::Size monitor,
                                            std::string* why) {
  if (monitor.width <= 0 || monitor.height <= 0) {
    if (why) *why = "no monitor size";
    return std::nullopt;
  }
  if (VIPS_INIT("lumiroll") != 0) {
    if (why) *why = "libvips cannot start";
    return std::nullopt;
  }
  try {
    // VIPS_SIZE_BOTH allows enlarging as well as shrinking. A 450x800 photo for a 160x100 monitor
    // is scaled to about 160x284, then its middle 100 rows are kept.
    vips::VImage covered = vips::VImage::thumbnail(source.c_str(), monitor.width,
                                                   vips::VImage::option()
                                                       ->set("height", monitor.height)
                                                       ->set("size", VIPS_SIZE_BOTH)
                                                       ->set("crop", VIPS_INTERESTING_CENTRE));
    void* buffer = nullptr;
    size_t length = 0;
    covered.write_to_buffer(".jpg", &buffer, &length, vips::VImage::option()->set("Q", kQuality));
    // The bytes are copied because libvips hands over a buffer that the caller must release with
    // g_free.
    std::string bytes(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return bytes;
  } catch (const vips::VError& e) {
    if (why) *why = "cannot make " + source.string() + " fill the monitor: " + e.what();
    // libvips collects its messages in one buffer; left there, this one would turn up in the next
    // error.
    vips_error_clear();
    return std::nullopt;
  }
}

}  // namespace desktop
