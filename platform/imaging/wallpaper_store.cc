/*
 * Saves a screen's wallpaper as a JPEG under the device root and tells registered listeners how it
 * went. A save turns the screen code into a device path, then either commits a file the write
 * ahead already staged for that image or encodes and replaces the file on the spot. Both routes
 * end in one optional failure, which decides whether the failed or the saved listeners run. The
 * store and its write ahead share one set of paths and one quality, so both routes aim at the same
 * file.
 */
#include "platform/imaging/wallpaper_store.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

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

WallpaperStore::WallpaperStore(const foundation::DeviceRoot& root, foundation::FileSystem& files)
    : root_(root),
      files_(files),
      writeAhead_(std::make_shared<WallpaperWriteAhead>(
          files, std::map<int, std::filesystem::path>{{kHomeScreenCode, root.resolve(kHomeWallpaperPath)},
                                                      {kLockScreenCode, root.resolve(kLockWallpaperPath)}},
          kWallpaperQuality)) {}

// Others may still hold the shared write ahead, which refers to the file system; closing it drops
// staged files and makes later writes return ECANCELED.
WallpaperStore::~WallpaperStore() { writeAhead_->close(); }

std::optional<WallpaperSaveFailure> wallpaperWriteFailure(int screenCode, std::string_view devicePath,
                                                          const std::optional<foundation::ReplaceFailure>& replaced) {
  if (!replaced || replaced->landed()) return std::nullopt;
  return WallpaperSaveFailure{screenCode, std::string(devicePath), std::string(foundation::stepName(replaced->step)), replaced->error,
                              replaced->message()};
}

bool WallpaperStore::save(int screenCode, const Image& image) {
  const auto devicePath = devicePathFor(screenCode);
  // An unknown code, such as 3, returns false with no listener called, since there is no path to
  // report.
  if (!devicePath) return false;
  const std::filesystem::path file = root_.resolve(*devicePath);
  std::optional<WallpaperSaveFailure> failure;
  if (std::optional<foundation::StagedReplacement> staged = writeAhead_->take(screenCode, image)) {
    // A staged file whose commit fails is reported as it is, with no second try through encoding.
    failure = wallpaperWriteFailure(screenCode, *devicePath, staged->commit());
  } else if (auto bytes = encodeImage(image, ImageFormat::Jpeg, {kWallpaperQuality, 1})) {
    failure = wallpaperWriteFailure(screenCode, *devicePath,
                                    foundation::replaceFile(files_, file, std::as_bytes(std::span(*bytes))));
  } else {
    failure = WallpaperSaveFailure{screenCode, std::string(*devicePath), "encode", 0,
                                   "cannot encode the wallpaper for " + file.string()};
  }
  if (failure) {
    for (const auto& listener : failed_) listener(*failure);
    return false;
  }
  const std::string path(*devicePath);
  for (const auto& listener : saved_) listener(screenCode, path, image);
  return true;
}

std::size_t WallpaperStore::removeLeftTemporaries() {
  std::size_t removed = 0;
  for (std::string_view devicePath : {kHomeWallpaperPath, kLockWallpaperPath}) {
    removed += foundation::removeLeftTemporaries(files_, root_.resolve(devicePath));
  }
  return removed;
}

void WallpaperStore::motionSet(bool enabled) {
  for (const auto& listener : motion_) listener(enabled);
}

}  // namespace imaging
