/*
 * Covers the full circle of a kept place: taken from a state report, written to a file, read back
 * and turned into an index. Small hand-made albums stand for the library, and the cases change the
 * album between saving and restoring.
 */
#include "hosts/desktop/screen_places.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temporary_folder.h"

namespace hosts::desktop_host {
namespace {

// Builds an album whose photos keep the order given, since the tests refer to them by position.
photos::ScannedAlbum album(const std::string& name, std::vector<std::string> files) {
  photos::ScannedAlbum a{name, "/photos/" + name, {}};
  for (auto& f : files) a.photos.push_back({std::move(f), ""});
  return a;
}

// The lock screen's switcher is at 1 and the home screen's at 0, so a mix-up of the two screens
// shows in the results. Only the lock album varies; the home screen stays on "Travel".
Json stateNaming(const std::string& lockAlbum) {
  return Json{{"lumiroll", {{"albumNameLockscreenLumiroll", lockAlbum}, {"albumNameHomescreenLumiroll", "Travel"}}},
              {"tempovue", Json::object()},
              {"switchers", {{"lumiroll", {{"lockIndex", 1}, {"homeIndex", 0}}}, {"tempovue", Json::object()}}}};
}

TEST(ScreenPlaces, KeptAsTheNextPhotoOfEachScreenAndAGapKeepsTheLastPlace) {
  const photos::FolderScan library{{album("Travel", {"a.jpg", "b.jpg", "c.jpg"})}, {}, std::nullopt};
  const Json places = screenPlaces(stateNaming("Travel"), library, Json::object());
  EXPECT_EQ(places["lumiroll"]["lockScreen"], (Json{{"album", "Travel"}, {"photo", "b.jpg"}, {"index", 1}}));
  EXPECT_EQ(places["lumiroll"]["homeScreen"], (Json{{"album", "Travel"}, {"photo", "a.jpg"}, {"index", 0}}));
  // This mode names no album and `before` is empty, so it gets an object without screens.
  EXPECT_TRUE(places["tempovue"].empty());
  // The lock album gone for a while (not named, or no photos): its place is not forgotten.
  const Json later = screenPlaces(stateNaming("Missing"), library, places);
  // "Missing" is not in the library, so the place comes from `places` and still names "Travel" and
  // b.jpg.
  EXPECT_EQ(later["lumiroll"]["lockScreen"], places["lumiroll"]["lockScreen"]);
}

TEST(ScreenPlaces, GoesOnAtTheKeptPhotoByItsNameOrStartsOver) {
  // The saved place is c.jpg at index 2. With the first photo removed, 2 is out of range and the
  // search finds 1; with photos added, position 2 holds a.jpg and the search finds 3.
  const Json saved{{"lumiroll", {{"lockScreen", {{"album", "Travel"}, {"photo", "c.jpg"}, {"index", 2}}}}}};
  struct Case {
    const char* what;
    std::vector<std::string> photos;
    std::string lockAlbum;  // as the settings name it now
    Json saved;
    Json indices;  // what is put back
  };
  const Case cases[] = {
      {"unchanged album", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, "Travel", saved, {{"lumiroll", {{"lockIndex", 2}}}}},
      {"a photo before it removed", {"b.jpg", "c.jpg"}, "Travel", saved, {{"lumiroll", {{"lockIndex", 1}}}}},
      {"photos added before it", {"0.jpg", "1.jpg", "a.jpg", "c.jpg"}, "Travel", saved,
       {{"lumiroll", {{"lockIndex", 3}}}}},
      {"the photo is gone", {"a.jpg", "b.jpg"}, "Travel", saved, Json::object()},
      {"another album chosen since", {"a.jpg", "b.jpg", "c.jpg"}, "Other", saved, Json::object()},
      {"a kept place that is not ours", {"a.jpg", "b.jpg", "c.jpg"}, "Travel",
       Json{{"lumiroll", {{"lockScreen", {{"album", 3}, {"photo", nullptr}}}}}}, Json::object()},
  };
  for (const Case& c : cases) {
    // "Other" also holds a c.jpg, so the case that switches albums passes only if the album names
    // are compared before the photo is looked up.
    const photos::FolderScan library{{album("Travel", c.photos), album("Other", {"c.jpg"})}, {}, std::nullopt};
    EXPECT_EQ(indicesFrom(c.saved, stateNaming(c.lockAlbum), library), c.indices) << c.what;
  }
}

TEST(ScreenPlaces, TheFileRoundTripsAndABrokenOneIsSaidAndIgnored) {
  test_support::TemporaryFolder dir;
  const auto file = dir / "desktop" / "screen-places.json";
  std::string problem;
  EXPECT_EQ(readScreenPlaces(file, &problem), Json::object());
  EXPECT_EQ(problem, "") << "none kept yet is no problem";
  const Json places{{"lumiroll", {{"lockScreen", {{"album", "Travel"}, {"photo", "c.jpg"}, {"index", 2}}}}}};
  ASSERT_EQ(keepScreenPlaces(file, places), std::nullopt);
  EXPECT_EQ(readScreenPlaces(file), places);
  // Cuts the JSON off in the middle, as a file damaged from outside might be.
  std::ofstream(file) << "{\"lumiroll\": ";
  EXPECT_EQ(readScreenPlaces(file, &problem), Json::object());
  EXPECT_NE(problem.find("is not a JSON object"), std::string::npos) << problem;
}

}  // namespace
}  // namespace hosts::desktop_host
