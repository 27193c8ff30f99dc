#include "hosts/setting_checks/album_shelf.h"

#include <system_error>

#include "platform/photos/folder_scan.h"

namespace hosts::check {
namespace {

// "The photos folder <path> cannot be read: <reason>" gives "<reason>".
std::string reasonOf(const std::string& description) {
  const std::size_t colon = description.rfind(": ");
  return colon == std::string::npos ? description : description.substr(colon + 2);
}

}  // namespace

AlbumShelf AlbumShelf::read(const std::filesystem::path& photosFolder) {
  AlbumShelf shelf;
  photos::FolderScan scan = photos::scanPhotosFolder(photosFolder);
  // The reason without the folder's path, which the caller knows: findings read the same on every device.
  if (scan.error) shelf.error = "the photos folder cannot be read (" + reasonOf(scan.error->description) + ")";
  for (const photos::ScannedAlbum& album : scan.albums) {
    shelf.names.push_back(album.name);
    shelf.photoCounts.push_back(album.photos.size());
  }
  for (const photos::UnreadableAlbum& album : scan.unreadable) {
    shelf.unreadable.emplace_back(album.name, std::generic_category().message(album.error));
  }
  return shelf;
}

std::optional<std::string> AlbumShelf::unreadableReason(const std::string& album) const {
  for (const auto& [name, why] : unreadable) {
    if (name == album) return why;
  }
  return std::nullopt;
}

std::optional<std::size_t> AlbumShelf::photosIn(const std::string& album) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == album) return photoCounts[i];
  }
  return std::nullopt;
}

}  // namespace hosts::check
