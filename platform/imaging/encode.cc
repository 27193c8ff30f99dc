#include "platform/imaging/encode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/imaging/vips_bridge.h"

namespace imaging {
namespace {

using vips::VImage;

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFormat format,
                                                     const EncodeOptions& options) {
  if (!image.wellFormed() || !detail::startVips()) return std::nullopt;
  try {
    VImage in = detail::toVips(image);
    void* data = nullptr;
    size_t length = 0;
    if (format == ImageFormat::Jpeg) {
      if (in.bands() == 4) in = in.flatten(VImage::option()->set("background", std::vector<double>{0, 0, 0}));
      if (options.orientation >= 2 && options.orientation <= 8) {
        in = in.copy();
        in.set("orientation", options.orientation);
      }
      in.write_to_buffer(".jpg", &data, &length,
                         VImage::option()->set("Q", std::clamp(options.quality, 1, 100)));
    } else {
      in.write_to_buffer(".png", &data, &length);
    }
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
    g_free(data);
    return out;
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return std::nullopt;
  }
}

bool replaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool writeJpeg(const Image& image, const std::filesystem::path& path, int quality, int orientation) {
  auto bytes = encodeImage(image, ImageFormat::Jpeg, {quality, orientation});
  return bytes && replaceFileAtomically(path, *bytes);
}

bool writePng(const Image& image, const std::filesystem::path& path) {
  auto bytes = encodeImage(image, ImageFormat::Png);
  return bytes && replaceFileAtomically(path, *bytes);
}

}  // namespace imaging
