// The inputs every benchmark measures on, generated once per run: a photo-like picture (the
// imaging library's camera-like one: a pattern with noise on top, so it compresses and decodes like a
// photo rather than a drawing) and a 12-megapixel camera photo made of it (4000x3000 JPEG q90, about
// 4 MB, as a phone camera's).
#pragma once

#include <filesystem>
#include <memory>

#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace lumiroll_bench {

inline constexpr imaging::Size kLargeScreen{1242, 2208};
inline constexpr imaging::Size kCameraSize{4000, 3000};

// The camera photo's file, written on first use.
inline const std::filesystem::path& cameraPhoto() {
  static test_support::TemporaryFolder folder;
  static const std::filesystem::path path = [] {
    auto p = folder / "IMG_0001.JPG";
    imaging::writeJpeg(*imaging::cameraLikeImage(kCameraSize), p, 90);
    return p;
  }();
  return path;
}

}  // namespace lumiroll_bench
