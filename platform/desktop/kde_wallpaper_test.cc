/*
 * Runs KdeWallpaper against a fake Plasma shell on a private bus and a locker file in a temporary
 * folder. The tests show wallpapers, then compare the scripts the shell received or the text of
 * the file. Several go on to restoreDesktop, which gets the folder and the connection but no
 * KdeWallpaper, so what was saved there must be enough to undo the change.
 */
#include "platform/desktop/kde_wallpaper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/desktop/desktop_restore.h"
#include "platform/desktop/kconfig_text.h"
#include "platform/desktop/testing/fake_services.h"
#include "platform/desktop/xdg_places.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;
using testing::FakePlasmaShell;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const KconfigGroup kLockImage{"Greeter", "Wallpaper", "org.kde.image", "General"};

class KdeWallpaperTest : public ::testing::Test {
 protected:
  // Uses dir_ and bus_, which must therefore stay declared before client_ and originals_: members
  // are built in the order of their declaration.
  KdeWallpaperTest() : client_(bus_.connect()), originals_(originalSettingsFile(dir_.path())) {}

  std::unique_ptr<KdeWallpaper> open() {
    std::string why;
    auto kde = KdeWallpaper::open(originals_, log_, client_.get(), locker_, &why);
    EXPECT_TRUE(kde) << why;
    return kde;
  }

  test_support::TemporaryFolder dir_;
  testing::PrivateBus bus_;
  testing::ServiceThread services_;
  GRef<GDBusConnection> client_;
  OriginalValues originals_;
  foundation::RecordingLog log_;
  // The fixture only names this path. The test that needs a file creates it; the one about a
  // missing entry starts without it.
  fs::path locker_ = dir_ / "config" / "kscreenlockerrc";
};

TEST_F(KdeWallpaperTest, TheHomeScreenRunsAScriptNamingTheNewFileOnEveryDesktop) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  // One desktop with a plain colour and no image, one with the user's own picture, so both an
  // absent and a present image are saved and put back.
  shell.setPrinted(R"([{"id":"1","plugin":"org.kde.color","image":""},{"id":"2","plugin":"org.kde.image","image":"file:///mine.png"}])");
  auto kde = open();
  kde->show(Screen::Home, "/tmp/wallpapers/home-0123456789abcdef.jpg");
  kde->show(Screen::Home, "/tmp/it's \"quoted\".jpg");

  const auto scripts = shell.scripts();
  // Two calls make three scripts: the read, then one change for each call.
  ASSERT_EQ(scripts.size(), 3u) << "the desktops' own wallpapers are read once, before the first change";
  EXPECT_EQ(scripts[0], plasmaReadScript());
  EXPECT_EQ(scripts[1], plasmaShowScript("file:///tmp/wallpapers/home-0123456789abcdef.jpg"));
  EXPECT_NE(scripts[1].find("\"file:///tmp/wallpapers/home-0123456789abcdef.jpg\""), std::string::npos);
  EXPECT_NE(scripts[1].find("desktops().forEach"), std::string::npos);
  // A file name is data in the script, never code.
  EXPECT_NE(scripts[2].find(R"("file:///tmp/it's%20%22quoted%22.jpg")"), std::string::npos) << scripts[2];

  auto result = restoreDesktop(dir_.path(), client_.get(), nullptr, log_);
  EXPECT_EQ(result.failed, 0);
  const auto after = shell.scripts();
  // The restore adds a single script for both desktops.
  ASSERT_EQ(after.size(), 4u);
  // The JSON library sorts object keys, so "image" comes before "plugin" whatever the order in
  // which they were set.
  EXPECT_NE(after[3].find(R"("1":{"image":"","plugin":"org.kde.color"})"), std::string::npos) << after[3];
  EXPECT_NE(after[3].find(R"("2":{"image":"file:///mine.png","plugin":"org.kde.image"})"), std::string::npos);
}

TEST_F(KdeWallpaperTest, TheLockScreenIsTheScreenLockersImageEntry) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  fs::create_directories(locker_.parent_path());
  // The unrelated [Daemon] group shows that the rest of the file survives the change.
  const std::string mine = "[Daemon]\nTimeout=5\n\n[Greeter][Wallpaper][org.kde.image][General]\nImage=file:///mine.jpg\n";
  std::ofstream(locker_) << mine;

  auto kde = open();
  kde->show(Screen::Lock, "/tmp/lock-1.jpg");
  // The second call finds the image of the first one in the file; it must not replace the user's
  // recorded value.
  kde->show(Screen::Lock, "/tmp/lock-2.jpg");
  const std::string written = readFile(locker_);
  EXPECT_EQ(kconfigEntry(written, kLockImage, "Image"), "file:///tmp/lock-2.jpg");
  EXPECT_NE(written.find("[Daemon]\nTimeout=5\n"), std::string::npos) << written;
  // The lock screen is changed through the file alone, without a script.
  EXPECT_TRUE(shell.scripts().empty());

  // Two changes of the same entry count as one restored value, and the file must then match the
  // user's text byte for byte.
  EXPECT_EQ(restoreDesktop(dir_.path(), client_.get(), nullptr, log_).restored, 1);
  EXPECT_EQ(readFile(locker_), mine);
}

TEST_F(KdeWallpaperTest, ALockScreenEntryTheUserNeverHadIsRemovedOnRestore) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  // The temporary KdeWallpaper is gone after this statement; the restore below works without it.
  open()->show(Screen::Lock, "/tmp/lock-1.jpg");
  EXPECT_EQ(kconfigEntry(readFile(locker_), kLockImage, "Image"), "file:///tmp/lock-1.jpg");
  restoreDesktop(dir_.path(), client_.get(), nullptr, log_);
  // None, not an empty value: the entry itself has to be gone.
  EXPECT_EQ(kconfigEntry(readFile(locker_), kLockImage, "Image"), std::nullopt);
}

TEST_F(KdeWallpaperTest, NoPlasmaShellIsNoKdeDesktop) {
  ASSERT_TRUE(client_) << "no private bus";
  std::string why;
  // No FakePlasmaShell is created in this test, so the name has no owner on the bus.
  EXPECT_FALSE(KdeWallpaper::open(originals_, log_, client_.get(), locker_, &why));
  EXPECT_NE(why.find("org.kde.plasmashell"), std::string::npos) << why;
}

TEST_F(KdeWallpaperTest, AShellThatCannotSayItsWallpapersIsLeftUnchanged) {
  ASSERT_TRUE(client_) << "no private bus";
  FakePlasmaShell shell(services_, bus_);
  // This answer cannot be parsed, so nothing is recorded and the change has to be given up with
  // one log line.
  shell.setPrinted("not json");
  open()->show(Screen::Home, "/tmp/home-1.jpg");
  EXPECT_EQ(shell.scripts().size(), 1u) << "only the read, no change without the user's values saved";
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("left unchanged"), std::string::npos);
}

}  // namespace
}  // namespace desktop
