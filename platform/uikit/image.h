// UIImage read from a file. Icons are PNG files; the image keeps the path it was read from so a host
// can show it.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/uikit/geometry.h"

namespace uikit {

class Image {
 public:
  // imageWithContentsOfFile: none when the file is missing, unreadable or not a PNG image.
  static std::shared_ptr<const Image> imageWithContentsOfFile(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  // In pixels, as the file's header gives them.
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }

 private:
  Image(std::filesystem::path path, int width, int height) : path_(std::move(path)), width_(width), height_(height) {}
  std::filesystem::path path_;
  int width_;
  int height_;
};

using ImageRef = std::shared_ptr<const Image>;

}  // namespace uikit
