#include "platform/photos/folder_scan.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace photos {
namespace {

namespace fs = std::filesystem;

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `path` is `root` followed by at least one more element; both canonical.
bool strictlyInside(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return p != path.end();
}

// The entry's target: the entry itself, or for a symlink its canonical target when that lies
// strictly inside the canonical root.
std::optional<fs::path> target(const fs::path& canonicalRoot, const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return ec ? std::nullopt : std::optional<fs::path>(entry.path());
  fs::path resolved = fs::canonical(entry.path(), ec);
  if (ec || !strictlyInside(canonicalRoot, resolved)) return std::nullopt;
  return resolved;
}

std::string folderError(const fs::path& folder, const std::error_code& ec) {
  return "The photos folder " + folder.string() + " cannot be read: " + ec.message();
}

// The album's photos, or none when its folder cannot be read.
std::optional<std::vector<ScannedPhoto>> scanAlbum(const fs::path& canonicalRoot, const fs::path& albumFolder) {
  std::error_code ec;
  fs::directory_iterator it(albumFolder, ec);
  if (ec) return std::nullopt;
  std::vector<ScannedPhoto> photos;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isHidden(name) || !isPhotoFileName(name)) continue;
    std::optional<fs::path> file = target(canonicalRoot, *it);
    if (!file || !fs::is_regular_file(*file, ec)) continue;
    photos.push_back({name, *file});
  }
  if (ec) return std::nullopt;
  std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
  return photos;
}

}  // namespace

bool isPhotoFileName(std::string_view fileName) {
  static constexpr std::array<std::string_view, 9> kExtensions = {"jpg", "jpeg", "png", "gif", "tif",
                                                                   "tiff", "webp", "heic", "heif"};
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(), asciiLower);
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

FolderScan scanPhotosFolder(const fs::path& folder) {
  FolderScan scan;
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) {
    scan.error = Error{folderError(folder, ec)};
    return scan;
  }
  fs::directory_iterator it(root, ec);
  if (ec) {
    scan.error = Error{folderError(folder, ec)};
    return scan;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isHidden(name)) continue;
    std::optional<fs::path> albumFolder = target(root, *it);
    std::error_code typeError;
    if (!albumFolder || !fs::is_directory(*albumFolder, typeError)) continue;
    if (auto photos = scanAlbum(root, *albumFolder)) scan.albums.push_back({name, std::move(*photos)});
  }
  if (ec) {
    scan.albums.clear();
    scan.error = Error{folderError(folder, ec)};
    return scan;
  }
  std::sort(scan.albums.begin(), scan.albums.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return scan;
}

std::optional<fs::path> resolveInside(const fs::path& folder, const fs::path& path) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  fs::path resolved = fs::canonical(path, ec);
  if (ec || !strictlyInside(root, resolved)) return std::nullopt;
  return resolved;
}

}  // namespace photos
