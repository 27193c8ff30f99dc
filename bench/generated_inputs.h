// The inputs every benchmark measures on, generated once per run: a photo-like picture (a pattern
// with noise on top, so it compresses and decodes like a photo rather than a drawing) and a
// 12-megapixel camera photo made of it (4000x3000 JPEG q90, about 4 MB, as a phone camera's).
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace lumiroll_bench {

inline constexpr imaging::Size kLargeScreen{1242, 2208};
inline constexpr imaging::Size kCameraSize{4000, 3000};

inline std::shared_ptr<imaging::Image> photoLike(imaging::Size size) {
  auto image = imaging::patternImage(size, 5);
  std::mt19937 noise(42);
  std::uniform_int_distribution<int> d(-8, 8);
  for (auto& p : image->pixels) p = static_cast<std::uint8_t>(std::clamp(p + d(noise), 0, 255));
  return image;
}

// The camera photo's file, written on first use.
inline const std::filesystem::path& cameraPhoto() {
  static test_support::TemporaryFolder folder;
  static const std::filesystem::path path = [] {
    auto p = folder / "IMG_0001.JPG";
    imaging::writeJpeg(*photoLike(kCameraSize), p, 90);
    return p;
  }();
  return path;
}

}  // namespace lumiroll_bench
