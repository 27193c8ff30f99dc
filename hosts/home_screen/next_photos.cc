/*
 * Joins the state report with a library scan to name the photo each screen gets next. nextPhotos
 * runs modeNext once per mode; that takes the mode's own section and its switcher's section from
 * the report, builds the suffixed key names and asks nextPhotoOf for each screen the wallpaper
 * mode includes. Nothing is kept between calls.
 */
#include "hosts/home_screen/next_photos.h"

#include "preferences_file/keys.h"

namespace hosts::home_screen {
using preferences_file::WallpaperMode;

Json nextPhotoOf(const Json& snapshot, const Json& switcher, const photos::FolderScan& library, const char* albumKey,
                 const char* indexKey) {
  const auto album = snapshot.find(albumKey);
  if (album == snapshot.end() || !album->is_string()) return nullptr;
  for (const photos::ScannedAlbum& a : library.albums) {
    // An album without photos is passed over like a wrong name, so the indexing below has at least
    // one photo to land on.
    if (a.name != album->get<std::string>() || a.photos.empty()) continue;
    std::int64_t index = switcher.is_object() ? switcher.value(indexKey, std::int64_t{0}) : 0;
    // An album that lost photos starts again at its first, as the switcher does.
    if (index < 0 || index >= static_cast<std::int64_t>(a.photos.size())) index = 0;
    // Gives the index after the reset: with three photos, a stored 7 is reported as 0.
    return Json{{"album", a.name}, {"photo", a.photos[static_cast<std::size_t>(index)].fileName}, {"index", index}};
  }
  return nullptr;
}

namespace {

Json modeNext(const Json& state, const photos::FolderScan& library, const char* mode, const char* suffix) {
  const Json snapshot = state.value(mode, Json::object());
  const Json switcher = state.value("switchers", Json::object()).value(mode, Json::object());
  const std::string modeKey = std::string("wallpaperMode") + suffix;
  const int wallpaperMode = snapshot.value(modeKey, 0);
  const std::string lockKey = std::string("albumNameLockscreen") + suffix, homeKey = std::string("albumNameHomescreen") + suffix;
  Json out{{"lockScreen", nullptr}, {"homeScreen", nullptr}};
  // Two exclusions, so a value that is neither HomeOnly nor LockOnly, such as the default 0, fills
  // both screens.
  if (wallpaperMode != preferences_file::valueOf(WallpaperMode::HomeOnly))
    out["lockScreen"] = nextPhotoOf(snapshot, switcher, library, lockKey.c_str(), "lockIndex");
  if (wallpaperMode != preferences_file::valueOf(WallpaperMode::LockOnly))
    out["homeScreen"] = nextPhotoOf(snapshot, switcher, library, homeKey.c_str(), "homeIndex");
  return out;
}

}  // namespace

Json nextPhotos(const Json& state, const photos::FolderScan& library) {
  return Json{{"lumiroll", modeNext(state, library, "lumiroll", "Lumiroll")},
              {"tempovue", modeNext(state, library, "tempovue", "Tempovue")}};
}

}  // namespace hosts::home_screen
