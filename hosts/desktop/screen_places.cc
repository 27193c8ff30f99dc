/*
 * Turns the state report into a record of each screen's next photo, and turns such a record back
 * into switcher indices. Both directions walk the same two tables, modes by screens, and build the
 * snapshot's album key by joining a screen's key and a mode's suffix. The record passes through a
 * JSON file between runs, so reading it back checks the type of each value before use.
 */
#include "hosts/desktop/screen_places.h"


#include "desktop/common/json_file.h"
#include "hosts/home_screen/next_photos.h"

namespace hosts::desktop_host {
namespace {

struct ScreenKeys {
  const char* place;  // in the kept file
  const char* album;  // the snapshot's key, before the mode's suffix
  const char* index;  // the switcher's
};
constexpr ScreenKeys kScreens[] = {{"homeScreen", "albumNameHomescreen", "homeIndex"},
                                   {"lockScreen", "albumNameLockscreen", "lockIndex"}};
struct ModeKeys {
  const char* name;
  const char* suffix;
};
constexpr ModeKeys kModes[] = {{"lumiroll", "Lumiroll"}, {"tempovue", "Tempovue"}};

// A missing key or a non-object gives a shared null, so lookups can be nested without checks
// between them. The result is a reference into `object`, which must outlive it.
const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

// The index in `album` of the photo named `photo`, looked for first where it was.
std::optional<std::int64_t> photoIndex(const photos::ScannedAlbum& album, const std::string& photo,
                                       std::int64_t wasAt) {
  const auto count = static_cast<std::int64_t>(album.photos.size());
  // Trying the old position first skips the scan for an unchanged album, and keeps the position
  // when two entries share a name. The range check matters because the album may have shrunk or
  // `wasAt` may be -1.
  if (wasAt >= 0 && wasAt < count && album.photos[static_cast<std::size_t>(wasAt)].fileName == photo) return wasAt;
  for (std::int64_t i = 0; i < count; ++i) {
    if (album.photos[static_cast<std::size_t>(i)].fileName == photo) return i;
  }
  return std::nullopt;
}

}  // namespace

Json screenPlaces(const Json& state, const photos::FolderScan& library, const Json& before) {
  Json out = Json::object();
  for (const ModeKeys& mode : kModes) {
    const Json& snapshot = member(state, mode.name);
    const Json& switcher = member(member(state, "switchers"), mode.name);
    Json screens = Json::object();
    for (const ScreenKeys& screen : kScreens) {
      // For example "albumNameHomescreen" and "Tempovue" give "albumNameHomescreenTempovue".
      const std::string albumKey = std::string(screen.album) + mode.suffix;
      Json place = home_screen::nextPhotoOf(snapshot, switcher, library, albumKey.c_str(), screen.index);
      // The earlier place fills a gap; if `before` has none either, the screen is left out.
      if (place.is_null()) place = member(member(before, mode.name), screen.place);
      if (!place.is_null()) screens[screen.place] = std::move(place);
    }
    out[mode.name] = std::move(screens);
  }
  return out;
}

Json indicesFrom(const Json& saved, const Json& state, const photos::FolderScan& library) {
  Json out = Json::object();
  for (const ModeKeys& mode : kModes) {
    const Json& snapshot = member(state, mode.name);
    Json indices = Json::object();
    for (const ScreenKeys& screen : kScreens) {
      const Json& place = member(member(saved, mode.name), screen.place);
      const Json& album = member(place, "album");
      const Json& photo = member(place, "photo");
      const Json& index = member(place, "index");
      const Json& named = member(snapshot, (std::string(screen.album) + mode.suffix).c_str());
      // Checking the types here keeps the get calls below from throwing on a hand-edited or
      // damaged file.
      if (!album.is_string() || !photo.is_string() || !named.is_string() || named != album) continue;
      for (const photos::ScannedAlbum& a : library.albums) {
        if (a.name != album.get<std::string>()) continue;
        // Without a usable integer, -1 is out of range and sends photoIndex straight to its search
        // by name.
        const std::int64_t wasAt = index.is_number_integer() ? index.get<std::int64_t>() : -1;
        if (auto at = photoIndex(a, photo.get<std::string>(), wasAt)) indices[screen.index] = *at;
        break;
      }
    }
    // A mode with nothing to restore is omitted, unlike in screenPlaces, which writes an empty
    // object for it.
    if (!indices.empty()) out[mode.name] = std::move(indices);
  }
  return out;
}

Json readScreenPlaces(const std::filesystem::path& file, std::string* problem) {
  std::optional<Json> json = desktop::readJsonFile<Json>(file);
  if (!json) return Json::object();  // none kept yet
  if (!json->is_object()) {
    if (problem) *problem = file.string() + " is not a JSON object";
    return Json::object();
  }
  return *json;
}

std::optional<std::string> keepScreenPlaces(const std::filesystem::path& file, const Json& places) {
  auto failure = desktop::keepJsonFile(file, places);
  // A failure whose new content still landed counts as kept, so only one that did not land is
  // reported.
  if (failure && !failure->landed()) return "cannot keep the screens' places: " + failure->message();
  return std::nullopt;
}

}  // namespace hosts::desktop_host
