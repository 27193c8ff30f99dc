// Reading the photos folder: each immediate subfolder is an album named by the folder's name, its
// photos the image files directly inside it. Both in byte order of their names; names starting with a
// dot are not part of the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/photos/library.h"

namespace photos {

// A photo is its name: a library of many thousands keeps no path per photo.
struct ScannedPhoto {
  std::string fileName;
  std::string linkTarget;  // for a symlink, its resolved target; empty for a file in the album's folder
};

// Which photos of one album's listing failed to decode: kept with the listing (so dropped when the
// folder is read again after a change), shared by every walk and any thread.
class UnreadableMarks {
 public:
  explicit UnreadableMarks(std::size_t photos) : marks_(photos) {}
  bool marked(std::int64_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < marks_.size() && marks_[index].load(std::memory_order_relaxed);
  }
  void mark(std::int64_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < marks_.size()) marks_[index].store(true, std::memory_order_relaxed);
  }

 private:
  std::vector<std::atomic<bool>> marks_;
};

struct ScannedAlbum {
  std::string name;
  std::filesystem::path folder;  // where its photos are (a symlinked album's target resolved)
  std::vector<ScannedPhoto> photos;
  std::shared_ptr<UnreadableMarks> unreadable;  // one mark per photo; none in a copy without photos
  // Where the photo is read from.
  std::filesystem::path pathOf(const ScannedPhoto& photo) const {
    return photo.linkTarget.empty() ? folder / photo.fileName : std::filesystem::path(photo.linkTarget);
  }
};

struct FolderScan {
  std::vector<ScannedAlbum> albums;
  std::optional<Error> error;  // set when the photos folder itself cannot be read; no albums then
};

// The extensions taken as photos, compared without regard to ASCII case: jpg, jpeg, png, gif, tif,
// tiff, webp, heic, heif.
bool isPhotoFileName(std::string_view fileName);

// Reads the folder tree once, each entry's type from its directory entry (or one fstatat against the
// open folder where the file system does not say): no photo is looked up by its path. A symlink (album or photo) is followed only when its target lies inside
// the photos folder, so nothing outside it is ever read; other symlinks are left out, as are entries
// that are neither folders (at the top) nor regular files (inside an album). An album folder that
// cannot be read is left out; the photos folder that cannot be read gives the error
// "The photos folder <path> cannot be read: <reason>".
FolderScan scanPhotosFolder(const std::filesystem::path& folder);

// The photo's path with every symlink resolved, when that lies strictly inside the photos folder (as
// it is now); none otherwise. Read photos through this, so a file swapped for a symlink after the
// scan still cannot lead outside.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace photos
