/*
 * Exercises the photo choice with made-up paths: a photo's orientation is read from the first
 * letter of its name, so no image files are needed. Most expectations are whole lists of photos,
 * one per monitor with the primary first. Draws and size reads are passed in as functions, which
 * lets the tests fix the shuffle and count the reads.
 */
#include "desktop/common/photo_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace desktop {
namespace {
namespace fs = std::filesystem;

// Photos named by their orientation: "L" landscape, "P" portrait, "S" square, "?" unreadable.
std::optional<imaging::Size> sizeFromName(const fs::path& p) {
  switch (p.filename().string()[0]) {
    case 'L': return imaging::Size{400, 300};
    case 'P': return imaging::Size{300, 400};
    case 'S': return imaging::Size{300, 300};
    default: return std::nullopt;
  }
}

std::vector<fs::path> album(std::initializer_list<const char*> names) {
  std::vector<fs::path> paths;
  for (const char* n : names) paths.emplace_back(n);
  return paths;
}

const Monitor kLandscape{"A", 0, 0, {1920, 1080}, true};
const Monitor kPortrait{"B", 1920, 0, {1080, 1920}, false};
const Monitor kWide{"C", 3000, 0, {2560, 1440}, false};

TEST(PhotoChoice, ThePrimaryShowsTheDevicesPhotoEachOtherTheAlbumsNextOfItsOrientation) {
  const struct {
    const char* what;
    std::vector<fs::path> album;
    std::size_t shown;
    MonitorLayout layout;
    bool same;
    std::vector<fs::path> want;
  } cases[] = {
      {"one monitor", album({"L1", "L2"}), 1, {kLandscape}, false, album({"L2"})},
      {"the next one in order", album({"L1", "L2", "L3"}), 0, {kLandscape, kWide}, false, album({"L1", "L2"})},
      {"a portrait photo for the portrait monitor", album({"L1", "L2", "P3", "L4"}), 0, {kLandscape, kPortrait}, false,
       album({"L1", "P3"})},
      {"round the end of the album", album({"P1", "L2", "L3"}), 2, {kLandscape, kPortrait}, false, album({"L3", "P1"})},
      {"no portrait photo: the next one", album({"L1", "L2"}), 0, {kLandscape, kPortrait}, false, album({"L1", "L2"})},
      {"square and unreadable fit any", album({"L1", "S2", "?3"}), 0, {kLandscape, kPortrait, kWide}, false,
       album({"L1", "S2", "?3"})},
      {"each photo once while there are others", album({"L1", "L2", "L3"}), 0, {kLandscape, kWide, kWide}, false,
       album({"L1", "L2", "L3"})},
      {"more monitors than photos", album({"L1"}), 0, {kLandscape, kWide}, false, album({"L1", "L1"})},
      {"the same photo everywhere when asked", album({"L1", "P2"}), 0, {kLandscape, kPortrait}, true,
       album({"L1", "L1"})},
      {"an index outside the album", album({"L1"}), 3, {kLandscape}, false, {}},
  };
  // Every case runs without draws, earlier photos or an offered order, so the album's own order
  // decides.
  for (const auto& c : cases) {
    EXPECT_EQ(photosForMonitors(c.album, c.shown, c.layout, c.same, sizeFromName), c.want) << c.what;
  }
}

// Portrait and landscape photos in turn: the portrait monitor took P3 after both P1 and L2, P5 after
// both P3 and L4. Told what it showed last, it takes another portrait.
TEST(PhotoChoice, AMonitorNeverShowsTheSamePhotoTwiceInARowWhileAnotherFits) {
  // The second monitor gets P3, P5, P1, P5, P1, P3 as the shown index goes from 0 to 5. At index
  // 1, for example, P3 comes first in the order but was shown last, so the search goes on past L4
  // to P5.
  const auto photos = album({"P1", "L2", "P3", "L4", "P5", "L6"});
  const MonitorLayout layout{kLandscape, kPortrait};
  std::vector<fs::path> previous;
  for (std::size_t shown = 0; shown < photos.size(); ++shown) {
    // The empty braces leave the draw unset, which keeps album order. `previous` is empty on the
    // first switch, so nothing is avoided then.
    const auto chosen = photosForMonitors(photos, shown, layout, false, sizeFromName, {}, previous);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].string()[0], 'P') << shown;
    if (!previous.empty()) {
      EXPECT_NE(chosen[1], previous[1]) << "switch " << shown;
    }
    previous = chosen;
  }
  // One portrait photo only: it is shown again rather than a landscape one.
  EXPECT_EQ(photosForMonitors(album({"L1", "P2", "L3"}), 2, layout, false, sizeFromName, {}, album({"L1", "P2"})),
            album({"L3", "P2"}));
}

TEST(PhotoChoice, UnderShuffleTheOtherMonitorsPhotosAreDrawn) {
  // Draws of 0 turn the photos after the device's, [L2 L3 P4], into [L3 P4 L2].
  const auto first = [](std::size_t) { return std::size_t{0}; };
  // The wide monitor takes L3, the head of the drawn order; without a draw it would be L2.
  EXPECT_EQ(photosForMonitors(album({"L1", "L2", "L3", "P4"}), 0, {kLandscape, kWide}, false, sizeFromName, first),
            album({"L1", "L3"}));
  // The portrait monitor passes over L3 for P4. L3 stays unused, so the next wide monitor takes it
  // and the last one is left with L2.
  EXPECT_EQ(photosForMonitors(album({"L1", "L2", "L3", "P4"}), 0, {kLandscape, kPortrait, kWide, kWide}, false,
                              sizeFromName, first),
            album({"L1", "P4", "L3", "L2"}));
}

TEST(PhotoChoice, ALargeAlbumCostsAFewHeaderReads) {
  std::vector<fs::path> many;
  for (int i = 0; i < 10000; ++i) many.emplace_back("L" + std::to_string(i));
  int reads = 0;
  const auto counted = [&](const fs::path& p) {
    ++reads;
    return sizeFromName(p);
  };
  // No photo is portrait, so the search measures L6 to L37, which is 32 reads, and then falls back
  // to L6, the first unused one.
  const auto chosen = photosForMonitors(many, 5, {kLandscape, kPortrait}, false, counted);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1], "L6") << "no portrait photo near: the next one";
  EXPECT_LE(reads, static_cast<int>(kOrientationLookahead));
}

}  // namespace
}  // namespace desktop
