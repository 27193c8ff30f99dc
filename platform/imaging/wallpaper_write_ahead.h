// The next wallpaper's file written ahead: encoded, written and synced beside the screen's file while
// nothing else happens, so that the switch that shows it only renames it into place.
//
// Shared between the wallpaper store, which takes a file when it saves that very image, and whoever
// prepares images on another thread; it may outlive the store, and once closed writes nothing more.
// Any thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/replace_file.h"
#include "platform/imaging/image.h"

namespace imaging {

class WallpaperWriteAhead {
 public:
  // `fileSystem`: what the files are written through (it must outlive this); `files`: each screen
  // code's wallpaper file; `quality`: the JPEG quality the store saves with.
  WallpaperWriteAhead(foundation::FileSystem& fileSystem, std::map<int, std::filesystem::path> files, int quality)
      : fileSystem_(fileSystem), files_(std::move(files)), quality_(quality) {}
  WallpaperWriteAhead(const WallpaperWriteAhead&) = delete;
  WallpaperWriteAhead& operator=(const WallpaperWriteAhead&) = delete;

  // Encodes `image` as the screen's wallpaper and writes and syncs it beside the file, which stays as
  // it is, in place of what was written ahead for the screen before. A failure (no such screen, no
  // image, closed, or replaceFile's steps up to the rename) only loses the head start.
  std::optional<foundation::ReplaceFailure> write(int screenCode, const ImageRef& image);

  // What was written ahead for the screen, when it holds `image` itself (the very object, alive);
  // none otherwise. Either way the screen has nothing written ahead any more.
  std::optional<foundation::StagedReplacement> take(int screenCode, const Image& image);

  // Removes what is written ahead, and writes nothing from now on.
  void close();

 private:
  struct Written {
    std::weak_ptr<const Image> image;  // which image it holds; the pixels are not kept for it
    foundation::StagedReplacement file;
  };
  foundation::FileSystem& fileSystem_;
  const std::map<int, std::filesystem::path> files_;
  const int quality_;
  std::mutex mutex_;
  std::map<int, Written> written_;
  bool closed_ = false;
};

}  // namespace imaging
