/*
 * Runs KdeWallpaper against a fake Plasma shell on a private bus and a screen locker file in a
 * temporary folder. Writes record the user's values in a settings file under that folder, and
 * restoreDesktop, given the same folder, puts them back from it, so a test that restores has to
 * write through the host first. The fake keeps the scripts it was sent, which lets the tests check
 * both what reached the shell and what did not. The layout test needs neither bus nor shell, as it
 * only parses text.
 */
#include "desktop/kde/kde_wallpaper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "desktop/common/xdg_places.h"
#include "desktop/kde/kconfig_text.h"
#include "desktop/session/desktop_restore.h"
#include "testing/desktop/fake_services.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;
using testing::FakePlasmaShell;

// A file that is missing reads as empty text, so a check that an entry is absent holds whether or
// not the file still exists.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const KconfigGroup kLockImage{"Greeter", "Wallpaper", "org.kde.image", "General"};

// Declaration order matters here: client_ is made from bus_, while originals_ and locker_ take
// their paths from dir_, so each must stay below what it is built from.
class KdeWallpaperTest : public ::testing::Test {
 protected:
  KdeWallpaperTest() : client_(testing::connect(bus_)), originals_(originalSettingsFile(dir_.path())) {}

  // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a value to
  // give back.
  std::unique_ptr<KdeWallpaper> open() {
    std::string why;
    auto kde = KdeWallpaper::open(originals_, client_.get(), locker_, &why);
    EXPECT_TRUE(kde) << why;
    return kde;
  }

  test_support::TemporaryFolder dir_;
  test_support::PrivateBus bus_;
  testing::ServiceThread services_;
  GRef<GDBusConnection> client_;
  OriginalValues originals_;
  foundation::RecordingLog log_;
  fs::path locker_ = dir_ / "config" / "kscreenlockerrc";
};

// Each desktop stands for one case: "1" has another plugin and no image values, "2" has the user's
// own picture with fill mode 1, which differs from the 2 that a write sets, and "3" is on no
// screen (-1), so monitors() leaves it out.
constexpr const char* kTwoScreens =
    R"([{"id":"1","screen":0,"x":0,"y":0,"width":1920,"height":1080,"plugin":"org.kde.color","image":"","preview":"","fillMode":""},)"
    R"({"id":"2","screen":1,"x":1920,"y":0,"width":1080,"height":1920,"plugin":"org.kde.image","image":"file:///mine.png","preview":"file:///mine.png","fillMode":"1"},)"
    R"({"id":"3","screen":-1,"x":0,"y":0,"width":0,"height":0,"plugin":"org.kde.image","image":"","preview":"","fillMode":""}])";

// The layout the screens' script prints, as it is compared when screens are followed: by screen
// whatever the desktops' order, a scaled screen with its own pixels, nothing for what is no layout.
TEST(PlasmaLayout, ByScreenWithKwinsScales) {
  // Screen 1 comes before screen 0 to show that the result is sorted; the desktop on screen -1 and
  // the one without an id must both be dropped.
  const std::string printed =
      R"([{"id":"7","screen":1,"x":1920,"y":0,"width":540,"height":960},{"id":"3","screen":-1,"x":0,"y":0,"width":0,"height":0},)"
      R"({"id":"2","screen":0,"x":0,"y":0,"width":1920,"height":1080},{"screen":2,"x":9,"y":9,"width":9,"height":9}])";
  // The size stays logical and only the pixels are scaled: 540x960 at 2.0 gives 1080x1920. The
  // scale is found by the corner 1920,0, not by the screen's number.
  Monitor turned{"7", 1920, 0, {540, 960}, false};
  turned.pixels = {1080, 1920};
  EXPECT_EQ(plasmaLayout(printed, {{{1920, 0}, 2.0}, {{0, 0}, 1.0}}),
            (MonitorLayout{{"2", 0, 0, {1920, 1080}, true}, turned}));
  // The last text is a valid JSON array, but its elements are not objects, so parsing alone is not
  // enough to accept it.
  for (const char* bad : {"", "no shell", "{}", "[1, \"x\"]"}) EXPECT_TRUE(plasmaLayout(bad, {}).empty()) << bad;
}

TEST_F(KdeWallpaperTest, EachScreensDesktopShowsItsOwnFileScaledAndCroppedAndRestoreGivesAllBack) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  shell.setDesktops(kTwoScreens);
  auto kde = open();
  const MonitorLayout layout = kde->monitors();
  ASSERT_EQ(layout, (MonitorLayout{{"1", 0, 0, {1920, 1080}, true}, {"2", 1920, 0, {1080, 1920}, false}}));
  EXPECT_EQ(kde->showBackground(layout, {"/tmp/wallpapers/home-1.jpg", "/tmp/wallpapers/home-2.jpg"}), std::nullopt);
  // A second write before the restore shows that the first one's pictures are not recorded as the
  // user's. The name holds an apostrophe, a space and double quotes; the URI encodes the last two
  // as %20 and %22 and keeps the apostrophe.
  EXPECT_EQ(kde->showBackground(layout, {"/tmp/it's \"quoted\".jpg", "/tmp/wallpapers/home-4.jpg"}), std::nullopt);

  const auto scripts = shell.scripts();
  // The last script is the one that reads the write back, so the script that shows the pictures is
  // the one before it.
  const std::string& show = scripts[scripts.size() - 2];
  // The first screen's file is also the picture for desktops outside the layout, here desktop "3".
  EXPECT_EQ(show, plasmaShowScript({{"1", "file:///tmp/it's%20%22quoted%22.jpg"}, {"2", "file:///tmp/wallpapers/home-4.jpg"}},
                                   "file:///tmp/it's%20%22quoted%22.jpg"));
  // A file name is data in the script, never code.
  EXPECT_NE(show.find(R"("file:///tmp/it's%20%22quoted%22.jpg")"), std::string::npos) << show;
  EXPECT_NE(show.find("writeConfig(\"FillMode\", 2)"), std::string::npos) << show;
  // No preview image of ours: the plugin shows the image, whoever sets it next.
  EXPECT_NE(show.find("writeConfig(\"PreviewImage\", \"null\")"), std::string::npos) << show;

  auto result = restoreDesktop(dir_.path(), client_.get(), nullptr, log_);
  EXPECT_EQ(result.failed, 0) << ::testing::PrintToString(log_.lines);
  // The shell's desktops are as they were, preview images and fill modes included.
  std::string why;
  auto printed = evaluatePlasmaScript(client_.get(), plasmaReadScript(), &why);
  ASSERT_TRUE(printed) << why;
  // The array keeps the order of kTwoScreens, so now[0] is desktop "1" and now[1] is desktop "2".
  auto now = nlohmann::json::parse(*printed);
  EXPECT_EQ(now[1]["image"], "file:///mine.png");
  EXPECT_EQ(now[1]["preview"], "file:///mine.png");
  EXPECT_EQ(now[1]["fillMode"], "1");
  EXPECT_EQ(now[0]["plugin"], "org.kde.color");
  // Values desktop 1 never had are back at the plugin's defaults, not empty texts: an empty preview
  // image would show nothing where the user's own picture belongs.
  EXPECT_EQ(now[0]["preview"], "null");
  EXPECT_EQ(now[0]["fillMode"], "2");
  EXPECT_EQ(now[0]["image"], "");
  // Once everything is put back, the record is gone, so the next write starts from the user's
  // values of that time.
  EXPECT_FALSE(fs::exists(originalSettingsFile(dir_.path())));
}

TEST_F(KdeWallpaperTest, TheLockScreenIsTheScreenLockersImageEntry) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  fs::create_directories(locker_.parent_path());
  // The user has an Image but no PreviewImage, next to an unrelated group. Restoring must
  // therefore reset one entry and remove the other, which makes the two restored values counted
  // below, and leave the text identical to this.
  const std::string mine = "[Daemon]\nTimeout=5\n\n[Greeter][Wallpaper][org.kde.image][General]\nImage=file:///mine.jpg\n";
  std::ofstream(locker_) << mine;

  auto kde = open();
  EXPECT_EQ(kde->showLockScreen("/tmp/lock-1.jpg"), std::nullopt);
  EXPECT_EQ(kde->showLockScreen("/tmp/lock-2.jpg"), std::nullopt);
  const std::string written = readFile(locker_);
  EXPECT_EQ(kconfigEntry(written, kLockImage, "Image"), "file:///tmp/lock-2.jpg");
  EXPECT_EQ(kconfigEntry(written, kLockImage, "PreviewImage"), "file:///tmp/lock-2.jpg");
  EXPECT_NE(written.find("[Daemon]\nTimeout=5\n"), std::string::npos) << written;
  // The lock screen goes through the file alone; no script is sent to the shell.
  EXPECT_TRUE(shell.scripts().empty());

  EXPECT_EQ(restoreDesktop(dir_.path(), client_.get(), nullptr, log_).restored, 2);
  EXPECT_EQ(readFile(locker_), mine);
}

TEST_F(KdeWallpaperTest, ALockScreenEntryTheUserNeverHadIsRemovedOnRestore) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  // Neither the locker file nor its folder exists yet, so the write has to manage without them.
  EXPECT_EQ(open()->showLockScreen("/tmp/lock-1.jpg"), std::nullopt);
  EXPECT_EQ(kconfigEntry(readFile(locker_), kLockImage, "Image"), "file:///tmp/lock-1.jpg");
  restoreDesktop(dir_.path(), client_.get(), nullptr, log_);
  EXPECT_EQ(kconfigEntry(readFile(locker_), kLockImage, "Image"), std::nullopt);
}

// At login the host may start before the shell: a write without it says so; the shell is found once
// it runs.
TEST_F(KdeWallpaperTest, AShellThatStartsLaterIsReachedAtTheNextWrite) {
  ASSERT_TRUE(client_) << "no private bus";
  auto kde = open();
  const MonitorLayout one{{"1", 0, 0, {10, 10}, true}};
  const auto outcome = kde->showBackground(one, {"/tmp/home-1.jpg"});
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->find("no Plasma shell (org.kde.plasmashell)"), std::string::npos) << *outcome;
  FakePlasmaShell shell(services_, bus_);
  shell.setDesktops(R"([{"id":"1","screen":0,"x":0,"y":0,"width":10,"height":10,"plugin":"org.kde.image"}])");
  // The same host object succeeds now, without being opened again.
  EXPECT_EQ(kde->showBackground(one, {"/tmp/home-1.jpg"}), std::nullopt);
  std::string why;
  EXPECT_FALSE(KdeWallpaper::open(originals_, nullptr, locker_, &why));
  EXPECT_EQ(why, "there is no session bus");
}

TEST_F(KdeWallpaperTest, AShellThatCannotSayItsWallpapersIsLeftUnchanged) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  shell.setDesktops("not json");
  const auto outcome = open()->showBackground({{"1", 0, 0, {10, 10}, true}}, {"/tmp/home-1.jpg"});
  // Opening the host sends no script, so the single one counted is the read made before a change.
  EXPECT_EQ(shell.scripts().size(), 1u) << "only the read, no change without the user's values saved";
  ASSERT_TRUE(outcome);
  EXPECT_NE(outcome->find("did not say which wallpapers"), std::string::npos) << *outcome;
}

}  // namespace
}  // namespace desktop
