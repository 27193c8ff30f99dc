#include "tweak/switcher/switcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/temporary_folder.h"
#include "testing/tweak_home_screen.h"
#include "tweak/switcher/blur_photo.h"

namespace tweak {
namespace {

using test_support::photo;
using Lines = std::vector<std::string>;

struct SwitcherTest : ::testing::Test, test_support::TweakHomeScreen {
  LumirollSnapshot settings;
  Switcher switcher{env, settings, SwitcherMode::Lumiroll, origins};

  SwitcherTest() { switcher.createHandle(); }

  void addAlbum(const std::string& name, std::vector<std::string> files) {
    std::vector<photos::MemoryLibrary::Photo> photos;
    std::uint32_t seed = 0;
    for (auto& f : files) photos.push_back(photo(f, seed++));
    library.addGroup(name, std::move(photos));
  }
};

TEST_F(SwitcherTest, AlbumOrderGoesRoundAndTheIndexEndsWhereTheNextSwitchStarts) {
  addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg"});
  settings.lockAlbum = "Trips";
  Lines all;
  for (int i = 0; i < 4; ++i) {
    switcher.switchLockScreenWallpaper(2);
    for (auto& line : takeSaved()) all.push_back(line);
  }
  EXPECT_EQ(all, (Lines{"2 Trips#0 a.jpg", "2 Trips#1 b.jpg", "2 Trips#2 c.jpg", "2 Trips#0 a.jpg"}));
  EXPECT_EQ(switcher.lockIndex(), 1);
  EXPECT_EQ(switcher.homeIndex(), 0);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(liveControllers(), 0);  // every controller released
}

TEST_F(SwitcherTest, ShuffleDecidesOnlyTheFollowingPhoto) {
  addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg"});
  settings.homeAlbum = "Trips";
  settings.shuffle = true;
  random.values = {2, 1};
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#0 a.jpg"}));  // the first pick is photo 0 whatever the source says
  EXPECT_EQ(switcher.homeIndex(), 2);
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#2 c.jpg"}));
  EXPECT_EQ(switcher.homeIndex(), 1);
  EXPECT_EQ(random.bounds, (std::vector<std::uint32_t>{3, 3}));
}

// A host that follows the switches hears each photo as it is applied, and under shuffle names where
// a screen starts and each next photo (one out of range, or none, leaves it to the first photo or the
// random source).
TEST_F(SwitcherTest, AFollowingHostHearsEachPhotoAndDealsTheShuffledNext) {
  struct Follower : springboard::SwitchFollower {
    std::vector<std::string> heard;
    std::vector<std::int64_t> askedAfter;
    std::vector<std::optional<std::int64_t>> next;
    void applying(const springboard::SwitchedPhoto& p) override {
      heard.push_back(std::string(p.mode) + " " + std::to_string(p.screenCode) + (p.shuffle ? " shuffle " : " ") +
                      std::string(p.album) + "#" + std::to_string(p.index) + "/" + std::to_string(p.count));
    }
    std::optional<std::int64_t> nextShuffled(const springboard::SwitchedPhoto& p) override {
      askedAfter.push_back(p.index);
      if (next.empty()) return std::nullopt;
      auto n = next.front();
      next.erase(next.begin());
      return n;
    }
  } follower;
  env.switchFollower = &follower;
  addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg"});
  settings.homeAlbum = "Trips";
  settings.shuffle = true;
  follower.next = {1, 2, 7, std::nullopt, 1};
  random.values = {1, 0};
  Lines all;
  for (int i = 0; i < 4; ++i) {
    switcher.switchHomeScreenWallpaper();
    for (auto& line : takeSaved()) all.push_back(line);
  }
  // Started where the host said (b), then c, then the random source's 1 (7 is out of range) and 0.
  EXPECT_EQ(all, (Lines{"1 Trips#1 b.jpg", "1 Trips#2 c.jpg", "1 Trips#1 b.jpg", "1 Trips#0 a.jpg"}));
  EXPECT_EQ(follower.askedAfter, (std::vector<std::int64_t>{-1, 1, 2, 1, 0}));
  EXPECT_EQ(follower.heard, (Lines{"lumiroll 1 shuffle Trips#1/3", "lumiroll 1 shuffle Trips#2/3",
                                   "lumiroll 1 shuffle Trips#1/3", "lumiroll 1 shuffle Trips#0/3"}));
  // Placed back by the host (a restart): no start is asked; reset (another album): it is again.
  switcher.placeAt(2, std::nullopt);
  follower.askedAfter.clear();
  follower.next = {0, std::nullopt, std::nullopt};
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#2 c.jpg"}));
  switcher.resetIndices();
  random.values = {2};
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#0 a.jpg"}));  // no start named: the first photo
  EXPECT_EQ(follower.askedAfter, (std::vector<std::int64_t>{2, -1, 0}));
  // Without shuffle it only listens: album order.
  settings.shuffle = false;
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#2 c.jpg"}));
  EXPECT_EQ(follower.heard.back(), "lumiroll 1 Trips#2/3");
  EXPECT_EQ(switcher.homeIndex(), 0);
  env.switchFollower = nullptr;
}

TEST_F(SwitcherTest, ShuffleWithOnePhotoAppliesItEveryTime) {
  addAlbum("One", {"only.jpg"});
  settings.lockAlbum = "One";
  settings.shuffle = true;
  random.values = {7, 7, 7};
  Lines all;
  for (int i = 0; i < 3; ++i) {
    switcher.switchLockScreenWallpaper(2);
    for (auto& line : takeSaved()) all.push_back(line);
    EXPECT_EQ(switcher.lockIndex(), 0);
  }
  EXPECT_EQ(all, (Lines(3, "2 One#0 only.jpg")));
}

TEST_F(SwitcherTest, OneAlbumForBothScreensMovesBothIndicesTogether) {
  addAlbum("Both", {"a.jpg", "b.jpg"});
  settings.homeAlbum = settings.lockAlbum = "Both";
  switcher.switchBothWallpapers();
  EXPECT_EQ(takeSaved(), (Lines{"1 Both#0 a.jpg", "2 Both#0 a.jpg"}));
  switcher.switchBothWallpapers();
  EXPECT_EQ(takeSaved(), (Lines{"1 Both#1 b.jpg", "2 Both#1 b.jpg"}));
  EXPECT_EQ(switcher.homeIndex(), 0);
  EXPECT_EQ(switcher.lockIndex(), 0);
}

TEST_F(SwitcherTest, EveryGroupWithTheNameIsPickedFromInLibraryOrder) {
  addAlbum("Dup", {"x0.jpg", "x1.jpg"});
  addAlbum("Other", {"o.jpg"});
  addAlbum("Dup", {"y0.jpg", "y1.jpg", "y2.jpg"});
  settings.homeAlbum = "Dup";
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Dup#0 x0.jpg", "1 Dup#1 y1.jpg"}));
  EXPECT_EQ(switcher.homeIndex(), 2);
}

TEST_F(SwitcherTest, NamesThatMatchNothingSwitchNothingAndLogNothing) {
  addAlbum("Trips", {"a.jpg"});
  library.addGroup(std::nullopt, {photo("nameless.jpg")});
  addAlbum("Empty", {});
  const struct {
    std::optional<std::string> album;
    const char* why;
  } cases[] = {{"Nowhere", "no group has it"}, {"trips", "case differs"}, {std::nullopt, "no album chosen"},
               {"", "empty name"}, {"Empty", "empty album"}};
  for (const auto& c : cases) {
    settings.homeAlbum = settings.lockAlbum = c.album;
    switcher.switchBothWallpapers();
    switcher.switchLockScreenWallpaper(2);
    EXPECT_TRUE(takeSaved().empty()) << c.why;
    EXPECT_EQ(switcher.homeIndex(), 0) << c.why;
    EXPECT_EQ(switcher.lockIndex(), 0) << c.why;
  }
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SwitcherTest, RefusedAccessLogsTheErrorAndMovesNothing) {
  addAlbum("Trips", {"a.jpg", "b.jpg"});
  settings.homeAlbum = settings.lockAlbum = "Trips";
  library.denyAccess(true);
  switcher.switchBothWallpapers();
  EXPECT_TRUE(takeSaved().empty());
  EXPECT_EQ(log.lines, (Lines{std::string("\n\n [Lumiroll] Following error occured: ") + photos::kAccessDeniedDescription}));
  EXPECT_EQ(switcher.homeIndex(), 0);
  library.denyAccess(false);
  switcher.switchBothWallpapers();
  EXPECT_EQ(takeSaved().size(), 2u);
}

TEST_F(SwitcherTest, AnIndexPastTheEndOfItsAlbumStartsAgainAtTheFirstPhoto) {
  addAlbum("Big", {"b0.jpg", "b1.jpg", "b2.jpg"});
  addAlbum("Small", {"s0.jpg", "s1.jpg"});
  settings.lockAlbum = "Big";
  for (int i = 0; i < 2; ++i) switcher.switchLockScreenWallpaper(2);
  takeSaved();
  ASSERT_EQ(switcher.lockIndex(), 2);
  // The album now holds fewer photos than the index (no album-name reset came).
  settings.lockAlbum = "Small";
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Small#0 s0.jpg"}));
  EXPECT_EQ(switcher.lockIndex(), 1);
}

// A photo that cannot be read never costs a switch: the same switch goes on to the next photo, and
// each such file is logged once however often it is passed over.
TEST_F(SwitcherTest, AnUnreadablePhotoIsPassedOverWithinTheSameSwitch) {
  library.addGroup("Mixed", {photo("good0.jpg"), {"broken.jpg", nullptr}, photo("good2.jpg")});
  settings.lockAlbum = "Mixed";
  Lines all;
  for (int i = 0; i < 5; ++i) {
    switcher.switchLockScreenWallpaper(2);
    for (auto& line : takeSaved()) all.push_back(line);
  }
  EXPECT_EQ(all, (Lines{"2 Mixed#0 good0.jpg", "2 Mixed#2 good2.jpg", "2 Mixed#0 good0.jpg", "2 Mixed#2 good2.jpg",
                        "2 Mixed#0 good0.jpg"}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("broken.jpg"), std::string::npos) << log.lines[0];
  EXPECT_EQ(log.lines[0].find('\n'), std::string::npos);
  EXPECT_EQ(switcher.lockIndex(), 1);
}

TEST_F(SwitcherTest, ShuffleDrawsAgainAmongThePhotosNotTried) {
  library.addGroup("Mixed", {{"bad0.jpg", nullptr}, {"bad1.jpg", nullptr}, photo("good.jpg"), {"bad3.jpg", nullptr}});
  settings.homeAlbum = "Mixed";
  settings.shuffle = true;
  // The first switch starts at photo 0 (bad); draw 0 of the 3 left (1, 2, 3) is bad1, which the
  // last of them takes the place of; draw 1 of the 2 left (3, 2) is good; then the next index is
  // drawn as usual.
  random.values = {0, 1, 3};
  switcher.switchHomeScreenWallpaper();
  EXPECT_EQ(takeSaved(), (Lines{"1 Mixed#2 good.jpg"}));
  EXPECT_EQ(random.bounds, (std::vector<std::uint32_t>{3, 2, 4}));
  EXPECT_EQ(switcher.homeIndex(), 3);
  EXPECT_EQ(log.lines.size(), 2u);
}

// Once around the album at most; an album with no readable photo switches nothing and is logged
// once, not once per lock, until it has a readable photo again.
TEST_F(SwitcherTest, AWallpaperThatCannotBeWrittenIsSaidAndTheOrderGoesOn) {
  addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg"});
  settings.lockAlbum = "Trips";
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Trips#0 a.jpg"}));
  // The wallpapers' folder cannot be written, whoever runs: a file stands where it should be.
  const auto folder = root.resolve(imaging::kLockWallpaperPath).parent_path();
  std::filesystem::rename(folder, folder.string() + ".aside");
  { std::ofstream(folder) << "not a folder"; }
  int failures = 0;
  store.onFailed([&](const imaging::WallpaperSaveFailure&) { ++failures; });
  switcher.switchLockScreenWallpaper(2);
  EXPECT_TRUE(takeSaved().empty());
  EXPECT_EQ(failures, 1) << "one attempt, not one per photo";
  EXPECT_EQ(switcher.lockIndex(), 2) << "the photo not saved counts as shown";
  // Once it can be written again, the switch goes on from the photo after it.
  std::filesystem::remove(folder);
  std::filesystem::rename(folder.string() + ".aside", folder);
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Trips#2 c.jpg"}));
  EXPECT_EQ(switcher.lockIndex(), 0);
}

// One album on both screens: a screen whose file fails now and then stays in step with the other.
TEST_F(SwitcherTest, BothScreensOfOneAlbumStayInStepThroughFailedWrites) {
  addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
  settings.homeAlbum = settings.lockAlbum = "Trips";
  switcher.switchBothWallpapers();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#0 a.jpg", "2 Trips#0 a.jpg"}));
  // Only the lock screen's file cannot be replaced: a folder stands in its place.
  const auto lockFile = root.resolve(imaging::kLockWallpaperPath);
  std::filesystem::remove(lockFile);
  std::filesystem::create_directory(lockFile);
  int failures = 0;
  store.onFailed([&](const imaging::WallpaperSaveFailure& f) { failures += f.screenCode == 2; });
  switcher.switchBothWallpapers();
  switcher.switchBothWallpapers();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#1 b.jpg", "1 Trips#2 c.jpg"}));
  EXPECT_EQ(failures, 2);
  std::filesystem::remove(lockFile);
  switcher.switchBothWallpapers();
  EXPECT_EQ(takeSaved(), (Lines{"1 Trips#3 d.jpg", "2 Trips#3 d.jpg"}));
  EXPECT_EQ(switcher.homeIndex(), switcher.lockIndex());
}

TEST_F(SwitcherTest, AnAlbumWithoutAReadablePhotoIsLoggedOnce) {
  library.addGroup("Broken", {{"x.jpg", nullptr}, {"y.jpg", nullptr}});
  settings.lockAlbum = "Broken";
  for (bool shuffle : {false, true}) {
    settings.shuffle = shuffle;
    random.values = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) switcher.switchLockScreenWallpaper(2);
  }
  EXPECT_TRUE(takeSaved().empty());
  EXPECT_EQ(log.lines.size(), 3u);  // x.jpg, y.jpg, and the album
  EXPECT_NE(log.lines.back().find("The album Broken has no photo that can be read"), std::string::npos)
      << log.lines.back();
  EXPECT_EQ(switcher.lockIndex(), 0);
}

TEST_F(SwitcherTest, OverlappingWalksEachStartFromThePreviousPick) {
  addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg"});
  settings.lockAlbum = "Trips";
  switcher.switchLockScreenWallpaper(2);
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Trips#0 a.jpg", "2 Trips#1 b.jpg"}));
}

TEST_F(SwitcherTest, SettingsAreReadWhenTheWalkRunsNotWhenItStarts) {
  addAlbum("Old", {"old.jpg"});
  addAlbum("New", {"new.jpg"});
  settings.homeAlbum = "Old";
  switcher.switchHomeScreenWallpaper();
  settings.homeAlbum = "New";  // a reload between the start and the callbacks
  EXPECT_EQ(takeSaved(), (Lines{"1 New#0 new.jpg"}));
}

TEST_F(SwitcherTest, WallpaperModeDispatch) {
  addAlbum("A", {"a0.jpg", "a1.jpg"});
  settings.homeAlbum = settings.lockAlbum = "A";
  // Codes 3 and -1 name no screen: nothing is saved, yet each is a lock-screen pick that moves the index.
  const struct {
    std::int32_t mode;
    Lines want;
    std::int32_t lockIndexAfter;
  } cases[] = {{0, {"1 A#0 a0.jpg", "2 A#0 a0.jpg"}, 1}, {1, {"1 A#1 a1.jpg"}, 1}, {2, {"2 A#1 a1.jpg"}, 0},
               {3, {}, 1}, {-1, {}, 0}};
  for (const auto& c : cases) {
    dispatchWallpaperMode(switcher, c.mode);
    EXPECT_EQ(takeSaved(), c.want) << "wallpaper mode " << c.mode;
    EXPECT_EQ(switcher.lockIndex(), c.lockIndexAfter) << "wallpaper mode " << c.mode;
  }
  EXPECT_EQ(switcher.homeIndex(), 0);
}

TEST(SwitcherHandle, NothingSwitchesBeforeTheHandleAndItIsMadeOnce) {
  test_support::TweakHomeScreen world;
  world.library.addGroup("A", {photo("a.jpg")});
  LumirollSnapshot settings;
  settings.homeAlbum = settings.lockAlbum = "A";
  Switcher switcher(world.env, settings, SwitcherMode::Tempovue, world.origins);
  EXPECT_FALSE(switcher.ready());
  switcher.switchBothWallpapers();
  EXPECT_TRUE(world.takeSaved().empty());
  switcher.createHandle();
  switcher.createHandle();
  EXPECT_TRUE(switcher.ready());
  EXPECT_EQ(world.libraries.made, 1);
  switcher.switchBothWallpapers();
  EXPECT_EQ(world.takeSaved().size(), 2u);
}

TEST(SwitcherHandle, ResetIndicesPutsBothScreensBackAtTheFirstPhoto) {
  test_support::TweakHomeScreen world;
  world.library.addGroup("A", {photo("a0.jpg"), photo("a1.jpg"), photo("a2.jpg")});
  LumirollSnapshot settings;
  settings.homeAlbum = settings.lockAlbum = "A";
  Switcher switcher(world.env, settings, SwitcherMode::Lumiroll, world.origins);
  switcher.createHandle();
  switcher.switchBothWallpapers();
  switcher.switchLockScreenWallpaper(2);
  world.takeSaved();
  ASSERT_EQ(switcher.homeIndex(), 1);
  ASSERT_EQ(switcher.lockIndex(), 2);
  switcher.resetIndices();
  EXPECT_EQ(switcher.homeIndex(), 0);
  EXPECT_EQ(switcher.lockIndex(), 0);
}

}  // namespace
}  // namespace tweak

namespace tweak {
namespace {

// The next photo of each screen is made ahead; a switch takes it only when it still matches, and the
// wallpaper is the very same image either way.
struct PreparedAheadTest : SwitcherTest {
  std::vector<imaging::Pixels> pixels;
  std::vector<std::string> files;  // the wallpaper file's bytes after each save
  PreparedAheadTest() {
    store.onSaved([this](int, const std::string& devicePath, const imaging::Image& image) {
      pixels.push_back(image.pixels);
      files.push_back(readBytes(root.resolve(devicePath)));
    });
    addAlbum("Trips", {"a.jpg", "b.jpg", "c.jpg"});
    settings.lockAlbum = "Trips";
    settings.blurEnabled = true;
    settings.blurStrength = 3;
  }
  // What the switch makes of photo `seed` of the album without anything prepared.
  static imaging::Pixels expected(std::uint32_t seed, std::int32_t radius) {
    return blurPhoto(photo("x", seed).image, radius)->pixels;
  }
  // The lock screen's file a plain save of that image writes, nothing written ahead.
  static std::string expectedFile(std::uint32_t seed, std::int32_t radius) {
    test_support::TemporaryFolder folder;
    foundation::DeviceRoot plainRoot{folder.path()};
    imaging::WallpaperStore plain{plainRoot};
    if (!plain.save(2, *blurPhoto(photo("x", seed).image, radius))) return {};
    return readBytes(plainRoot.resolve(imaging::kLockWallpaperPath));
  }
  static std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(PreparedAheadTest, TheNextSwitchTakesThePreparedImageUnchanged) {
  switcher.switchLockScreenWallpaper(2);
  switcher.switchLockScreenWallpaper(2);
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Trips#0 a.jpg blur 3", "2 Trips#1 b.jpg blur 3", "2 Trips#2 c.jpg blur 3"}));
  EXPECT_EQ(switcher.prepared().used(), 2);
  ASSERT_EQ(pixels.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pixels[i], expected(i, 3)) << i;
    EXPECT_EQ(files[i], expectedFile(i, 3)) << i;  // written ahead (1 and 2) or not (0), the same bytes
  }
  // Nothing but the two wallpapers stays in their folder: the next one waits as a hidden temporary.
  std::vector<std::string> visible;
  for (const auto& e : std::filesystem::directory_iterator(root.resolve(imaging::kLockWallpaperPath).parent_path())) {
    if (e.path().filename().string().front() != '.') visible.push_back(e.path().filename());
  }
  EXPECT_EQ(visible, std::vector<std::string>{"LockBackground.jpg"});
}

TEST_F(PreparedAheadTest, AChangedBlurOrReloadLeavesItUnused) {
  switcher.switchLockScreenWallpaper(2);
  loop.drain();
  settings.blurStrength = 7;  // a reload changed the blur since it was prepared
  switcher.switchLockScreenWallpaper(2);
  loop.drain();
  EXPECT_EQ(switcher.prepared().used(), 0);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[1], expected(1, 7));
  EXPECT_EQ(files[1], expectedFile(1, 7));  // not the file written ahead at blur 3
  switcher.resetIndices();  // the album-name rule: what was prepared for index 2 is dropped
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Trips#0 a.jpg blur 3", "2 Trips#1 b.jpg blur 7", "2 Trips#0 a.jpg blur 7"}));
  EXPECT_EQ(switcher.prepared().used(), 0);
}

TEST_F(PreparedAheadTest, UnderShuffleTheDrawStaysAtTheSwitch) {
  settings.shuffle = true;
  random.values = {2, 1};
  switcher.switchLockScreenWallpaper(2);
  switcher.switchLockScreenWallpaper(2);
  EXPECT_EQ(takeSaved(), (Lines{"2 Trips#0 a.jpg blur 3", "2 Trips#2 c.jpg blur 3"}));
  EXPECT_EQ(random.bounds, (std::vector<std::uint32_t>{3, 3}));  // one draw per switch, as without
  EXPECT_EQ(switcher.prepared().used(), 1);
  EXPECT_EQ(pixels[1], expected(2, 3));
}

}  // namespace
}  // namespace tweak
