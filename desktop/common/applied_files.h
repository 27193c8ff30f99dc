// The copies of the wallpapers a desktop shows. Each copy is named by its content's hash, so a
// desktop that caches images by file name (Plasma, some GNOME versions) sees a new name for each new
// wallpaper and reloads it; the folder keeps the last few of each screen and removes older ones.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/common/desktop_wallpaper.h"

namespace desktop {

class AppliedFiles {
 public:
  // Copies kept per screen, the one just published included.
  static constexpr int kKeptPerScreen = 4;

  explicit AppliedFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Writes `bytes` into the folder as "<home|lock>-<hash><extension>" (an identical copy is reused
  // and becomes the newest), removes that screen's copies beyond the newest `keep` (at least the last
  // few), and returns the copy's path. None, with the reason in `error`, when the copy cannot be
  // written; the folder is left as it was then.
  std::optional<std::filesystem::path> publish(Screen screen, const std::string& bytes, const std::string& extension,
                                               std::string* error, int keep = kKeptPerScreen);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  void prune(const std::string& prefix, int keep);

  std::filesystem::path folder_;
};

}  // namespace desktop
