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

WallpaperStore::WallpaperStore(const foundation::DeviceRoot& root)
    : root_(root),
      writeAhead_(std::make_shared<WallpaperWriteAhead>(
          std::map<int, std::filesystem::path>{{kHomeScreenCode, root.resolve(kHomeWallpaperPath)},
                                               {kLockScreenCode, root.resolve(kLockWallpaperPath)}},
          kWallpaperQuality)) {}

WallpaperStore::~WallpaperStore() { writeAhead_->close(); }

bool WallpaperStore::save(int screenCode, const Image& image) {
  const auto devicePath = devicePathFor(screenCode);
  if (!devicePath) return false;
  std::optional<foundation::StagedReplacement> staged = writeAhead_->take(screenCode, image);
  const bool written = staged ? !staged->commit() : writeJpeg(image, root_.resolve(*devicePath), kWallpaperQuality);
  if (!written) return false;
  const std::string path(*devicePath);
  for (const auto& listener : saved_) listener(screenCode, path, image);
  return true;
}

void WallpaperStore::motionSet(bool enabled) {
  for (const auto& listener : motion_) listener(enabled);
}

}  // namespace imaging
