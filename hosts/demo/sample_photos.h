// Sample albums of real, generated photos: for the demo device and the scenario files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hosts::demo {

// "Travel=3,Family=2" as (album, photo count) pairs; none with `error` set when malformed. An album
// name is a plain folder name: not empty, no "/", not starting with a dot.
std::optional<std::vector<std::pair<std::string, int>>> parseAlbumList(std::string_view text, std::string* error);

// What sample photos are like: small pictures (900x1600, quality 85), or a phone camera's photos
// (4000x3000, quality 90, with sensor-like noise, about 3 MB each).
enum class SamplePhotoKind { Small, Camera };

// Writes each album as a subfolder of `photosFolder` holding IMG_0001.jpg, IMG_0002.jpg, ... in
// alternating portrait and landscape sizes, each picture different. Returns an error text, or none.
std::optional<std::string> writeSampleAlbums(const std::filesystem::path& photosFolder,
                                             const std::vector<std::pair<std::string, int>>& albums,
                                             SamplePhotoKind kind = SamplePhotoKind::Small);

}  // namespace hosts::demo
