/*
 * Generates albums of JPEG pictures, from the command line or for code that calls the writer
 * directly. The command turns its album list into name and count pairs, then hands them to the
 * writer with the chosen kind of picture. The whole list is checked before the first folder is
 * made, so a bad item leaves the disk untouched. Failures travel back as text: the command exits
 * with 2 for a bad list and 1 for a failed write.
 */
#include "hosts/demo/sample_photos.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <system_error>

#include "hosts/demo/demo_commands.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"

namespace hosts::demo {
namespace {

// The usage details and the count error spell out 500 in words, so they change together with this.
constexpr int kMaxPhotosPerAlbum = 500;

// The option's callback keeps a reference to `kind`, so the caller's variable must outlive the
// returned line.
CommandLine sampleCommandLine(SamplePhotoKind& kind) {
  CommandLine line{std::string(kSamplePhotos.name), std::string(kSamplePhotos.summary)};
  line.options.push_back({"--camera", "",
                          "a phone camera's photos instead: 4000x3000 (and 3000x4000), quality 90, with sensor-like "
                          "noise, about 3 MB each",
                          [&kind](const std::string&) -> std::optional<std::string> {
                            kind = SamplePhotoKind::Camera;
                            return std::nullopt;
                          }});
  line.positionals = {"DIR", "Album=N,..."};
  line.details = "Writes each album as a subfolder of DIR holding IMG_0001.jpg, IMG_0002.jpg, ..., generated\n"
                 "pictures in alternating portrait and landscape sizes (0 to 500 a album).\n\n"
                 "example: lumiroll sample-photos ROOT/var/mobile/Media/Albums Travel=3,Family=2";
  return line;
}

int sampleMain(const Args& args) {
  SamplePhotoKind kind = SamplePhotoKind::Small;
  const CommandLine line = sampleCommandLine(kind);
  std::vector<std::string> given;
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr, &given)) return *status;
  std::string error;
  auto albums = parseAlbumList(given[1], &error);
  if (!albums) {
    std::cerr << "lumiroll sample-photos: " << error << "\n" << usage(line) << "\n";
    return 2;
  }
  if (auto err = writeSampleAlbums(given[0], *albums, kind)) {
    std::cerr << "lumiroll sample-photos: " << *err << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

const Subcommand kSamplePhotos{"sample-photos", "writes albums of generated real photos into a photos folder", sampleMain,
                               rowsOf<SamplePhotoKind, sampleCommandLine>};

std::optional<std::vector<std::pair<std::string, int>>> parseAlbumList(std::string_view text, std::string* error) {
  std::vector<std::pair<std::string, int>> albums;
  while (!text.empty()) {
    std::string_view item = text.substr(0, text.find(','));
    // Drops the item and its comma: "Travel=3,Family=2" loses 9 characters. The last item has no
    // comma, so the minimum stops at the end; a trailing comma is therefore accepted.
    text.remove_prefix(std::min(text.size(), item.size() + 1));
    // The last '=' splits, so "a=b=2" is album "a=b" with 2 photos.
    auto eq = item.rfind('=');
    std::string_view name = eq == std::string_view::npos ? item : item.substr(0, eq);
    int count = -1;
    if (eq != std::string_view::npos) {
      std::string_view digits = item.substr(eq + 1);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
      // A number must fill the rest of the item: "3x" reads as 3 but stops early, and -1 then
      // fails the range check below.
      if (ec != std::errc() || end != digits.data() + digits.size()) count = -1;
    }
    // The name is joined to the photos folder, so a slash or a leading dot, as in "..", could lead
    // elsewhere.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
      if (error) *error = "'" + std::string(item) + "': an album is a plain folder name";
      return std::nullopt;
    }
    if (count < 0 || count > kMaxPhotosPerAlbum) {
      if (error) *error = "'" + std::string(item) + "': give the album a photo count from 0 to 500, as Album=3";
      return std::nullopt;
    }
    albums.emplace_back(std::string(name), count);
  }
  return albums;
}

// Stops at the first failure and leaves earlier files in place; a count of 0 still makes the
// folder.
std::optional<std::string> writeSampleAlbums(const std::filesystem::path& photosFolder,
                                             const std::vector<std::pair<std::string, int>>& albums,
                                             SamplePhotoKind kind) {
  const bool camera = kind == SamplePhotoKind::Camera;
  const imaging::Size portrait = camera ? imaging::Size{3000, 4000} : imaging::Size{900, 1600};
  const imaging::Size landscape{portrait.height, portrait.width};
  std::uint32_t seed = 1;
  for (const auto& [name, count] : albums) {
    std::error_code ec;
    const auto folder = photosFolder / name;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot create " + folder.string() + ": " + ec.message();
    // The seed runs on across albums: with Travel=3,Family=2, Family's pictures get seeds 4 and 5,
    // not Travel's again.
    for (int i = 1; i <= count; ++i, ++seed) {
      const imaging::Size size = i % 2 ? portrait : landscape;
      auto image = camera ? imaging::cameraLikeImage(size, seed) : imaging::patternImage(size, seed);
      char file[32];
      std::snprintf(file, sizeof file, "IMG_%04d.jpg", i);
      if (!image || !imaging::writeJpeg(*image, folder / file, camera ? 90 : 85))
        return "cannot write " + (folder / file).string();
    }
  }
  return std::nullopt;
}

}  // namespace hosts::demo
