#include "platform/imaging/wallpaper_store.h"

#include "platform/imaging/encode.h"

namespace imaging {

namespace {
// High enough that a wallpaper shows no blocks; a blurred one compresses well anyway.
constexpr int kWallpaperQuality = 92;
}  // namespace

std::optional<std::string_view> WallpaperStore::devicePathFor(int screenCode) {
  if (screenCode == kHomeScreenCode) return kHomeWallpaperPath;
  if (screenCode == kLockScreenCode) return kLockWallpaperPath;
  return std::nullopt;
}

bool WallpaperStore::save(int screenCode, const Image& image) {
  const auto devicePath = devicePathFor(screenCode);
  if (!devicePath) return false;
  if (!writeJpeg(image, root_.resolve(*devicePath), kWallpaperQuality)) return false;
  const std::string path(*devicePath);
  for (const auto& listener : saved_) listener(screenCode, path, image);
  return true;
}

void WallpaperStore::motionSet(bool enabled) {
  for (const auto& listener : motion_) listener(enabled);
}

}  // namespace imaging
