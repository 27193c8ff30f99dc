#include "platform/imaging/wallpaper_store.h"

#include <cerrno>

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

std::optional<foundation::ReplaceFailure> WallpaperStore::writeAhead(int screenCode, const ImageRef& image) {
  const auto devicePath = devicePathFor(screenCode);
  if (!devicePath || !image) return foundation::ReplaceFailure{foundation::ReplaceStep::CreateTemporary, EINVAL, {}};
  const std::filesystem::path path = root_.resolve(*devicePath);
  auto bytes = encodeImage(*image, ImageFormat::Jpeg, {kWallpaperQuality});
  if (!bytes) return foundation::ReplaceFailure{foundation::ReplaceStep::Write, EINVAL, path};
  auto staged = foundation::stageReplacement(path, *bytes);
  if (auto* failure = std::get_if<foundation::ReplaceFailure>(&staged)) {
    std::lock_guard lock(aheadMutex_);
    ahead_.erase(screenCode);  // what it held is no longer the next wallpaper
    return *failure;
  }
  std::lock_guard lock(aheadMutex_);
  ahead_.insert_or_assign(screenCode, WrittenAhead{image, std::move(std::get<foundation::StagedReplacement>(staged))});
  return std::nullopt;
}

bool WallpaperStore::save(int screenCode, const Image& image) {
  const auto devicePath = devicePathFor(screenCode);
  if (!devicePath) return false;
  std::optional<foundation::StagedReplacement> staged;
  {
    std::lock_guard lock(aheadMutex_);
    if (auto it = ahead_.find(screenCode); it != ahead_.end()) {
      // The same object, alive: the weak reference rules out another image at a reused address.
      if (it->second.image.lock().get() == &image) staged = std::move(it->second.file);
      ahead_.erase(it);
    }
  }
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
