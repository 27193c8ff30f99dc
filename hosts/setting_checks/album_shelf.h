// The albums of a photos folder as the checks see them: names and how many photos each holds, read
// with the photo library's own rules.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hosts::check {

struct AlbumShelf {
  std::vector<std::string> names;        // in the library's order
  std::vector<std::size_t> photoCounts;  // beside each name
  std::optional<std::string> error;      // "the photos folder cannot be read (reason)"; no albums then
  // Album folders that cannot be read (the library leaves them out), and the reason for each.
  std::vector<std::pair<std::string, std::string>> unreadable;

  static AlbumShelf read(const std::filesystem::path& photosFolder);
  // The photos of the album of exactly that name; none when there is no such album.
  std::optional<std::size_t> photosIn(const std::string& album) const;
  // Why the album of that name cannot be read ("Permission denied"); none when it can, or is none.
  std::optional<std::string> unreadableReason(const std::string& album) const;
};

}  // namespace hosts::check
