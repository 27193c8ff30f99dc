#include "platform/imaging/decode_jpeg.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/imaging/large_buffers.h"
#include "platform/imaging/worker_pool.h"

namespace imaging::detail {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back here.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool truncated = false;
};

[[noreturn]] void onError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings pass but one: a file that ends early would be filled with grey, so it fails as truncated
// (as the general path does).
void onMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    errors->truncated = true;
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
  }
}

// Everything libjpeg holds, released on every way out. On the heap, with the image being decoded:
// after a jump back only what was set before setjmp is read, through the pointer to it.
struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  std::FILE* file = nullptr;
  Image image;
  std::unique_ptr<Reducer> reducer;  // when resampling as it decodes, on this thread
  std::unique_ptr<ReducerThread> piped;  // or on one of its own, stopped before the image goes
  std::vector<std::uint8_t> row;
  ~Decompressor() {
    jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

}  // namespace

int jpegScaleEighths(Size stored, Size fit) {
  for (int m = 1; m < 8; ++m) {
    // libjpeg's scaled size rounds up.
    const long w = (static_cast<long>(stored.width) * m + 7) / 8, h = (static_cast<long>(stored.height) * m + 7) / 8;
    if (w >= fit.width && h >= fit.height) return m;
  }
  return 8;
}

namespace {

struct Resampling {
  Axis across, down;
};

// Decodes at eighths/8, into an image of that size or, given `onto`, straight through the reduce.
JpegDecode decode(int fd, int eighths, std::optional<Resampling> onto) {
  JpegDecode result;
  // Its own descriptor, so closing the stream leaves the caller's open.
  const int own = ::dup(fd);
  if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
    if (own >= 0) ::close(own);
    result.error = "cannot read the file";
    return result;
  }
  const auto d = std::make_unique<Decompressor>();
  d->file = ::fdopen(own, "rb");
  if (!d->file) {
    ::close(own);
    result.error = "cannot read the file";
    return result;
  }
  d->info.err = jpeg_std_error(&d->errors.base);
  d->errors.base.error_exit = onError;
  d->errors.base.emit_message = onMessage;
  if (setjmp(d->errors.jump)) {
    return {std::nullopt, d->errors.truncated ? std::string("the file is truncated") : std::string(d->errors.message)};
  }
  jpeg_create_decompress(&d->info);
  jpeg_stdio_src(&d->info, d->file);
  jpeg_read_header(&d->info, TRUE);
  const J_COLOR_SPACE space = d->info.jpeg_color_space;
  if (d->info.data_precision != 8 || (space != JCS_YCbCr && space != JCS_RGB && space != JCS_GRAYSCALE)) {
    return {std::nullopt, {}, true};
  }
  d->info.out_color_space = JCS_RGB;
  d->info.scale_num = static_cast<unsigned>(eighths < 1 ? 1 : eighths > 8 ? 8 : eighths);
  d->info.scale_denom = 8;
  jpeg_start_decompress(&d->info);
  Image& image = d->image;
  image.bands = 3;
  if (!onto) {
    image.width = static_cast<int>(d->info.output_width);
    image.height = static_cast<int>(d->info.output_height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    while (d->info.output_scanline < d->info.output_height) {
      JSAMPROW row = image.pixels.data() + stride * d->info.output_scanline;
      jpeg_read_scanlines(&d->info, &row, 1);
    }
    jpeg_finish_decompress(&d->info);
    return {std::move(image), {}};
  }
  image.width = onto->across.to;
  image.height = onto->down.to;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  const int scale = static_cast<int>(d->info.scale_num);
  const Axis across = onScaledDecode(onto->across, scale), down = onScaledDecode(onto->down, scale);
  if (across.from != static_cast<int>(d->info.output_width) || down.from != static_cast<int>(d->info.output_height)) {
    return {std::nullopt, "the decoded size is not the one expected"};
  }
  // With a second core to use, the resampling runs beside the decode.
  if (defaultImageThreads() > 1) {
    d->piped = std::make_unique<ReducerThread>(across, down, image.pixels.data());
  } else {
    d->reducer = std::make_unique<Reducer>(across, down, 0, image.height, image.pixels.data());
  }
  d->row.resize(static_cast<std::size_t>(d->info.output_width) * 3);
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = d->row.data();
    jpeg_read_scanlines(&d->info, &row, 1);
    if (d->piped) {
      d->piped->push(row);
    } else {
      d->reducer->push(row);
    }
  }
  if (d->piped && !d->piped->finish()) return {std::nullopt, "the resampling did not finish"};
  jpeg_finish_decompress(&d->info);
  return {std::move(image), {}};
}

}  // namespace

JpegDecode decodeJpeg(int fd, int eighths) {
  keepLargeBuffers(); return decode(fd, eighths, std::nullopt); }

JpegDecode decodeJpegResampled(int fd, int eighths, const Axis& across, const Axis& down) {
  if (across.to <= 0 || down.to <= 0) return {std::nullopt, "the size to make is empty"};
  keepLargeBuffers();
  return decode(fd, eighths, Resampling{across, down});
}

int fastestCoveringEighths(Size stored, Size fit) {
  // libjpeg-turbo's scaled inverse DCTs other than 1/8, 2/8 and 4/8 are slow, 5/8 to 7/8 slower than
  // a full decode (a 12-megapixel photo: 20, 22, 27, 24, 37, 43, 52 and 29 ms for 1/8 to 8/8), so
  // the least covering scale is taken up to the next of those.
  const int least = jpegScaleEighths(stored, fit);
  return least <= 2 ? least : least <= 4 ? 4 : 8;
}

}  // namespace imaging::detail
