#include "platform/imaging/decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/imaging/vips_bridge.h"

namespace imaging {
namespace {

using vips::VImage;

// An open file; closed when the decode is done.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

DecodeResult failure(const std::filesystem::path& path, const std::string& what) {
  return {nullptr, path.string() + ": " + what};
}

// Opens the file ourselves and hands libvips the descriptor: a file name is then never parsed for
// loader options (libvips reads "name.jpg[shrink=8]" as options), whatever characters it holds.
// `screen` empty means no fitting.
DecodeResult decode(const std::filesystem::path& path, std::optional<Size> screen) {
  std::string why;
  if (!detail::startVips(&why)) return failure(path, why);
  if (screen && (screen->width <= 0 || screen->height <= 0)) return failure(path, "the screen size is empty");

  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return failure(path, std::string("cannot open: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failure(path, std::string("cannot read: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return failure(path, "not a regular file");
  if (st.st_size == 0) return failure(path, "the file is empty");

  try {
    vips::VSource source = vips::VSource::new_from_descriptor(fd.get());
    // The header alone: no pixel is decoded here.
    VImage header = VImage::new_from_source(source, "", VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    const std::int64_t pixels = static_cast<std::int64_t>(header.width()) * header.height();
    if (pixels > kMaxSourcePixels) {
      return failure(path, "too large (" + std::to_string(header.width()) + "x" + std::to_string(header.height()) +
                               " pixels)");
    }
    VImage decoded;
    if (screen) {
      ::lseek(fd.get(), 0, SEEK_SET);
      vips::VSource again = vips::VSource::new_from_descriptor(fd.get());
      decoded = VImage::thumbnail_source(again, screen->width,
                                         VImage::option()
                                             ->set("height", screen->height)
                                             ->set("size", VIPS_SIZE_DOWN)
                                             // thumbnail_source hands the loader only this string.
                                             ->set("option_string", "fail_on=truncated"));
    } else {
      decoded = VImage::new_from_source(source, "",
                                        VImage::option()
                                            ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                            ->set("fail_on", VIPS_FAIL_ON_TRUNCATED))
                    .autorot();
    }
    auto image = std::make_shared<Image>(detail::fromVips(decoded));
    if (image->width <= 0 || image->height <= 0) return failure(path, "the image is empty");
    return {std::move(image), {}};
  } catch (const vips::VError& e) {
    return failure(path, "cannot decode: " + detail::takeVipsError(e));
  } catch (const std::exception& e) {
    return failure(path, std::string("cannot decode: ") + e.what());
  }
}

}  // namespace

DecodeResult decodeFullScreen(const std::filesystem::path& path, Size screen) { return decode(path, screen); }

DecodeResult decodeFile(const std::filesystem::path& path) { return decode(path, std::nullopt); }

Size fittedSize(Size size, Size screen) {
  if (size.width <= screen.width && size.height <= screen.height) return size;
  // Compare the aspects exactly in 64 bits: the side that limits is the one fitted exactly.
  const std::int64_t w = size.width, h = size.height, sw = screen.width, sh = screen.height;
  Size out;
  if (w * sh >= h * sw) {
    out.width = screen.width;
    out.height = static_cast<int>(std::llround(static_cast<double>(h) * sw / w));
  } else {
    out.height = screen.height;
    out.width = static_cast<int>(std::llround(static_cast<double>(w) * sh / h));
  }
  out.width = std::clamp(out.width, 1, screen.width);
  out.height = std::clamp(out.height, 1, screen.height);
  return out;
}

std::shared_ptr<Image> fitInside(const Image& image, Size screen) {
  if (screen.width <= 0 || screen.height <= 0 || image.width <= 0 || image.height <= 0) return nullptr;
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.bands) return nullptr;
  const Size target = fittedSize(image.size(), screen);
  if (target == image.size()) return std::make_shared<Image>(image);
  if (!detail::startVips()) return nullptr;
  try {
    VImage in = detail::toVips(image);
    VImage out = in.resize(static_cast<double>(target.width) / image.width,
                           VImage::option()->set("vscale", static_cast<double>(target.height) / image.height));
    // resize may land a pixel off the exact target: trim or pad by repeating the last row/column.
    if (out.width() != target.width || out.height() != target.height) {
      out = out.embed(0, 0, std::max(out.width(), target.width), std::max(out.height(), target.height),
                      VImage::option()->set("extend", VIPS_EXTEND_COPY))
                .crop(0, 0, target.width, target.height);
    }
    auto result = std::make_shared<Image>(detail::fromVips(out));
    result->provenance = image.provenance;
    return result;
  } catch (const vips::VError& e) {
    detail::takeVipsError(e);
    return nullptr;
  }
}

}  // namespace imaging
