// Writing images: encode to JPEG or PNG, and replace a file atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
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

// Writes `bytes` to `path` atomically: a fresh file in the same folder, flushed to disk, renamed over
// the old one. Missing parent folders are created. On failure the old file is left as it was.
bool replaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Encodes and writes atomically; false (nothing replaced) on any failure.
bool writeJpeg(const Image& image, const std::filesystem::path& path, int quality = 90, int orientation = 1);
bool writePng(const Image& image, const std::filesystem::path& path);

}  // namespace imaging
