// Writing images: encode to JPEG or PNG, and replace a file with one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

enum class ImageFormat { Jpeg, Png };

struct EncodeOptions {
  int quality = 90;     // JPEG quality, 1 to 100
  int orientation = 1;  // the EXIF orientation stored with a JPEG (1 upright; 2 to 8 as EXIF gives)
};

// The encoded file contents; none when the image is malformed or the encoder fails. JPEG has no alpha:
// a 4-band image is laid over black first.
std::optional<std::vector<std::uint8_t>> encodeImage(const Image& image, ImageFormat format,
                                                     const EncodeOptions& options = {});

// Encodes and replaces the file at `path` (foundation::replaceFile); false on any failure.
bool writeJpeg(const Image& image, const std::filesystem::path& path, int quality = 90, int orientation = 1);
bool writePng(const Image& image, const std::filesystem::path& path);

}  // namespace imaging
