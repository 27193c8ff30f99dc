// The device's wallpapers: one image file per screen under the device root, and the motion setting
// the platform takes for a wallpaper it prepares. Hosts listen to turn saves and motion into events.
//
// Main thread only (its write ahead may be handed to other threads).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/device_root.h"
#include "platform/foundation/replace_file.h"
#include "platform/imaging/image.h"
#include "platform/imaging/wallpaper_write_ahead.h"

namespace imaging {

// Screen codes, as written into a wallpaper controller's "_wallpaperMode".
inline constexpr int kHomeScreenCode = 1;
inline constexpr int kLockScreenCode = 2;

inline constexpr std::string_view kHomeWallpaperPath = "/var/mobile/Library/SpringBoard/HomeBackground.jpg";
inline constexpr std::string_view kLockWallpaperPath = "/var/mobile/Library/SpringBoard/LockBackground.jpg";

// Why a screen's wallpaper file was not replaced; the old file stays as it was.
struct WallpaperSaveFailure {
  int screenCode = 0;
  std::string devicePath;
  std::string step;     // "encode", or the replacement's step: "create folder", "write", "rename", ...
  int error = 0;        // the errno the step failed with; 0 for "encode"
  std::string message;  // one line: "cannot write /root/var/.../.LockBackground.jpg.tmp-7-0: No space left on device"
};

// What replacing `path` with `bytes` did, as a failure of `screenCode`'s file: none when it is in
// place (a folder that cannot be synced still holds the new file).
std::optional<WallpaperSaveFailure> wallpaperWriteFailure(int screenCode, std::string_view devicePath,
                                                          const std::optional<foundation::ReplaceFailure>& replaced);

class WallpaperStore {
 public:
  // `screenCode` 1 or 2; `image` as saved (imaging::originOf tells where it came from).
  using SavedListener = std::function<void(int screenCode, const std::string& devicePath, const Image& image)>;
  using MotionListener = std::function<void(bool enabled)>;
  using FailedListener = std::function<void(const WallpaperSaveFailure& failure)>;

  // Files are written through `files` (tests hand in one that fails chosen calls).
  explicit WallpaperStore(const foundation::DeviceRoot& root,
                          foundation::FileSystem& files = foundation::FileSystem::real());
  ~WallpaperStore();
  WallpaperStore(const WallpaperStore&) = delete;
  WallpaperStore& operator=(const WallpaperStore&) = delete;

  void onSaved(SavedListener listener) { saved_.push_back(std::move(listener)); }
  void onMotion(MotionListener listener) { motion_.push_back(std::move(listener)); }
  void onFailed(FailedListener listener) { failed_.push_back(std::move(listener)); }

  // The device path of a screen's wallpaper file; none for a code that names no screen.
  static std::optional<std::string_view> devicePathFor(int screenCode);

  // Encodes the image as JPEG and atomically replaces the screen's file, then tells the saved
  // listeners. False for a code other than 1 and 2; false too when encoding or writing fails, which
  // the failed listeners are told, with the step and the reason. Either way the old file stays. When
  // `image` is the very image last written ahead for the screen (writeAhead), only the rename and the
  // folder's sync are left to do; any other image drops what was written ahead.
  bool save(int screenCode, const Image& image);

  // Where the next wallpapers can be written ahead, from any thread; closed when the store goes.
  const std::shared_ptr<WallpaperWriteAhead>& writeAhead() const { return writeAhead_; }

  // Removes the temporaries of the wallpaper files that a killed host left beside them; once at start,
  // before any save. How many were removed.
  std::size_t removeLeftTemporaries();

  // A setMotionEnabled: that reached the platform: tells the motion listeners.
  void motionSet(bool enabled);
  // The platform's handling of a legibility change: the wallpaper being prepared takes this motion.
  void takeWallpaperMotion(bool enabled) { wallpaperMotion_ = enabled; }
  // The perspective zoom the last prepared wallpaper took; none before any.
  std::optional<bool> wallpaperMotion() const { return wallpaperMotion_; }

  const foundation::DeviceRoot& root() const { return root_; }

 private:
  const foundation::DeviceRoot& root_;
  foundation::FileSystem& files_;
  std::vector<SavedListener> saved_;
  std::vector<MotionListener> motion_;
  std::vector<FailedListener> failed_;
  std::optional<bool> wallpaperMotion_;
  std::shared_ptr<WallpaperWriteAhead> writeAhead_;
};

}  // namespace imaging
