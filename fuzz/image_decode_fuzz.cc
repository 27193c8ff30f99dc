// Any bytes as a photo file: decoding gives an image within the screen or an error naming the file,
// never a crash, a hang on a bomb, or memory beyond the decoder's pixel bound.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/imaging/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "image-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  const fs::path photo = folder / "photo.jpg";
  {
    std::ofstream out(photo, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const imaging::Size screen{64, 48};
  const auto result = imaging::decodeFullScreen(photo, screen);
  if (result.image) {
    if (result.image->size().width > screen.width || result.image->size().height > screen.height) std::abort();
  } else if (result.error.empty()) {
    std::abort();
  }
  return 0;
}
