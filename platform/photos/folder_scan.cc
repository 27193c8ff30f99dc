#include "platform/photos/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace photos {
namespace {

namespace fs = std::filesystem;

bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `path` is `root` followed by at least one more element; both canonical.
bool strictlyInside(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return p != path.end();
}

// An open folder, read entry by entry; closed when done.
class Folder {
 public:
  // `at` -1: `path` as it is; else `path` relative to that open folder, never through a symlink.
  Folder(int at, const fs::path& path) {
    const int fd = at < 0 ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                          : ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return;
    }
    dir_ = ::fdopendir(fd);
    if (!dir_) {
      error_ = errno;
      ::close(fd);
    }
  }
  ~Folder() {
    if (dir_) ::closedir(dir_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  int error() const { return error_; }
  int fd() const { return dir_ ? ::dirfd(dir_) : -1; }
  // The next entry; null at the end or on an error (then error() is set).
  const dirent* next() {
    if (!dir_) return nullptr;
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (!entry && errno != 0) error_ = errno;
    return entry;
  }

 private:
  DIR* dir_ = nullptr;
  int error_ = 0;
};

enum class Kind { Folder, File, Link, Other };

// The entry's kind from the directory entry, or where the file system leaves it unknown, from one
// fstatat against the open folder (the link itself, not what it names).
Kind kindOf(int folderFd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR: return Kind::Folder;
    case DT_REG: return Kind::File;
    case DT_LNK: return Kind::Link;
    case DT_UNKNOWN: break;
    default: return Kind::Other;
  }
  struct stat st {};
  if (::fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

// A symlink's canonical target when that lies strictly inside the canonical root and is of the wanted
// kind (a folder, or a regular file); none otherwise.
std::optional<fs::path> linkInside(const fs::path& canonicalRoot, const fs::path& link, bool folder) {
  std::error_code ec;
  fs::path resolved = fs::canonical(link, ec);
  if (ec || !strictlyInside(canonicalRoot, resolved)) return std::nullopt;
  const fs::file_status status = fs::status(resolved, ec);
  if (ec || (folder ? !fs::is_directory(status) : !fs::is_regular_file(status))) return std::nullopt;
  return resolved;
}

std::string folderError(const fs::path& folder, int error) {
  return "The photos folder " + folder.string() + " cannot be read: " + std::generic_category().message(error);
}

// The album's photos, or none when its folder cannot be read. `folder` is open already.
std::optional<std::vector<ScannedPhoto>> scanAlbum(const fs::path& canonicalRoot, const fs::path& albumFolder,
                                                   Folder& folder) {
  if (folder.error()) return std::nullopt;
  std::vector<ScannedPhoto> photos;
  while (const dirent* entry = folder.next()) {
    const std::string_view name = entry->d_name;
    if (isHidden(name) || !isPhotoFileName(name)) continue;
    switch (kindOf(folder.fd(), *entry)) {
      case Kind::File:
        photos.push_back({std::string(name), {}});
        break;
      case Kind::Link:
        if (auto target = linkInside(canonicalRoot, albumFolder / name, false)) {
          photos.push_back({std::string(name), target->string()});
        }
        break;
      default:
        break;
    }
  }
  if (folder.error()) return std::nullopt;
  std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
  return photos;
}

}  // namespace

bool isPhotoFileName(std::string_view fileName) {
  static constexpr std::array<std::string_view, 9> kExtensions = {"jpg", "jpeg", "png", "gif", "tif",
                                                                   "tiff", "webp", "heic", "heif"};
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = fileName.substr(dot + 1);
  return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view known) {
    return known.size() == extension.size() &&
           std::equal(known.begin(), known.end(), extension.begin(), [](char k, char e) { return k == asciiLower(e); });
  });
}

FolderScan scanPhotosFolder(const fs::path& folder) {
  FolderScan scan;
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) {
    scan.error = Error{folderError(folder, ec.value())};
    return scan;
  }
  Folder top(-1, root);
  if (top.error()) {
    scan.error = Error{folderError(folder, top.error())};
    return scan;
  }
  while (const dirent* entry = top.next()) {
    const std::string_view name = entry->d_name;
    if (isHidden(name)) continue;
    switch (kindOf(top.fd(), *entry)) {
      case Kind::Folder: {
        Folder album(top.fd(), std::string(name));
        const fs::path albumFolder = root / name;
        if (auto photos = scanAlbum(root, albumFolder, album)) {
          scan.albums.push_back({std::string(name), albumFolder, std::move(*photos)});
        }
        break;
      }
      case Kind::Link:
        if (auto target = linkInside(root, root / name, true)) {
          Folder album(-1, *target);
          if (auto photos = scanAlbum(root, *target, album)) {
            scan.albums.push_back({std::string(name), *target, std::move(*photos)});
          }
        }
        break;
      default:
        break;
    }
  }
  if (top.error()) {
    scan.albums.clear();
    scan.error = Error{folderError(folder, top.error())};
    return scan;
  }
  std::sort(scan.albums.begin(), scan.albums.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (ScannedAlbum& album : scan.albums) album.unreadable = std::make_shared<UnreadableMarks>(album.photos.size());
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
