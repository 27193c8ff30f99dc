/*
 * Checks nextPhotos against a hand-built report and library, without scanning a folder. One report
 * covers a usable index, an empty album, a screen left out by its mode and an index past the end.
 */
#include "hosts/home_screen/next_photos.h"

#include <gtest/gtest.h>

namespace hosts::home_screen {
namespace {

// Takes the file names by value so that each can be moved into its photo.
photos::ScannedAlbum album(const std::string& name, std::vector<std::string> files) {
  photos::ScannedAlbum a{name, "/photos/" + name, {}};
  for (auto& f : files) a.photos.push_back({std::move(f), ""});
  return a;
}

TEST(NextPhotos, ThePhotoAtEachSwitchersIndexForTheScreensItsModeChanges) {
  const photos::FolderScan library{{album("Travel", {"a.jpg", "b.jpg", "c.jpg"}), album("Empty", {})}, {}, std::nullopt};
  // Tempovue's lockIndex of 1 is valid for Travel, so its null lock screen below can come only
  // from the wallpaper mode.
  Json state{{"lumiroll", {{"wallpaperModeLumiroll", 0}, {"albumNameLockscreenLumiroll", "Travel"},
                           {"albumNameHomescreenLumiroll", "Empty"}}},
             {"tempovue", {{"wallpaperModeTempovue", 1}, {"albumNameLockscreenTempovue", "Travel"},
                           {"albumNameHomescreenTempovue", "Travel"}}},
             {"switchers", {{"lumiroll", {{"lockIndex", 2}, {"homeIndex", 0}}}, {"tempovue", {{"lockIndex", 1}, {"homeIndex", 7}}}}}};
  Json next = nextPhotos(state, library);
  EXPECT_EQ(next["lumiroll"]["lockScreen"], (Json{{"album", "Travel"}, {"photo", "c.jpg"}, {"index", 2}}));
  EXPECT_TRUE(next["lumiroll"]["homeScreen"].is_null()) << "an empty album has no next photo";
  EXPECT_TRUE(next["tempovue"]["lockScreen"].is_null()) << "home only leaves the lock screen alone";
  // An index past the album's end starts again at the first photo, as the switcher does.
  EXPECT_EQ(next["tempovue"]["homeScreen"], (Json{{"album", "Travel"}, {"photo", "a.jpg"}, {"index", 0}}));
  // The lock index stays 2; only the name no longer matches an album.
  state["lumiroll"]["albumNameLockscreenLumiroll"] = "Gone";
  EXPECT_TRUE(nextPhotos(state, library)["lumiroll"]["lockScreen"].is_null());
}

}  // namespace
}  // namespace hosts::home_screen
