/*
 * Checks the GNOME wallpaper through the real settings schemas, a keyfile store in a temporary
 * folder and a fake shell on a private bus. The fixture's helpers read and write the same store as
 * the object under test, so a test can play the user who had a wallpaper before. The tests follow
 * a change from writing to restoring, the choice of lock screen by shell version, and the cases
 * where a store or a saved setting cannot be used.
 */
#include "desktop/gnome/gnome_wallpaper.h"

#include <gtest/gtest.h>

#include "desktop/common/xdg_places.h"
#include "desktop/gnome/gnome_shell.h"
#include "desktop/session/desktop_restore.h"
#include "testing/desktop/fake_services.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

// The real installed schemas over GSettings' keyfile backend in a temporary folder.
class GnomeWallpaperTest : public ::testing::Test {
 protected:
  GnomeWallpaperTest()
      : backend_(g_keyfile_settings_backend_new((dir_ / "keyfile").c_str(), "/", nullptr)),
        originals_(originalSettingsFile(dir_.path())) {}

  // Opens new settings on the shared backend for each call, so the answer comes from the store and
  // not from an object that the code under test holds. GLib aborts the program when the schema is
  // not installed, so these tests need GNOME's schemas on the machine.
  std::string get(const char* schema, const char* key) {
    GRef<GSettings> s(g_settings_new_with_backend(schema, backend_.get()));
    gchar* value = g_settings_get_string(s.get(), key);
    std::string text = value;
    g_free(value);
    return text;
  }
  void put(const char* schema, const char* key, const char* value) {
    GRef<GSettings> s(g_settings_new_with_backend(schema, backend_.get()));
    g_settings_set_string(s.get(), key, value);
  }
  // Tells a value the user set from the schema's default, which get() cannot do: GLib gives null
  // here while only the default applies.
  bool userSet(const char* schema, const char* key) {
    GRef<GSettings> s(g_settings_new_with_backend(schema, backend_.get()));
    VariantRef v(g_settings_get_user_value(s.get(), key));
    return v != nullptr;
  }
  std::unique_ptr<GnomeWallpaper> open(GDBusConnection* session = nullptr) {
    std::string why;
    auto gnome = GnomeWallpaper::open(originals_, backend_.get(), session, &why);
    EXPECT_TRUE(gnome) << why;
    return gnome;
  }

  // Declared first because the backend and the original values are built from this folder's path,
  // and members are initialized in the order of their declaration.
  test_support::TemporaryFolder dir_;
  GRef<GSettingsBackend> backend_;
  OriginalValues originals_;
  foundation::RecordingLog log_;
};

TEST_F(GnomeWallpaperTest, TheHomeScreenSetsBothBackgroundUrisAndZoomOrSpannedForSeveralMonitors) {
  // The user's own values, set before the first change; picture-uri-dark is left unset on purpose,
  // for the check after the restore.
  put("org.gnome.desktop.background", "picture-uri", "file:///home/u/mine.jpg");
  put("org.gnome.desktop.background", "picture-options", "scaled");
  auto gnome = open();
  const MonitorLayout one{{"A", 0, 0, {1920, 1080}, true}};
  EXPECT_EQ(gnome->showBackground(one, {"/tmp/wallpapers/home-0123456789abcdef.jpg"}), std::nullopt);
  EXPECT_EQ(get("org.gnome.desktop.background", "picture-uri"), "file:///tmp/wallpapers/home-0123456789abcdef.jpg");
  EXPECT_EQ(get("org.gnome.desktop.background", "picture-uri-dark"), "file:///tmp/wallpapers/home-0123456789abcdef.jpg");
  EXPECT_EQ(get("org.gnome.desktop.background", "picture-options"), "zoom");

  // A second monitor beside the first switches the options from zoom to spanned. This second write
  // must not replace the saved originals, or the restore below would bring back the first
  // wallpaper instead of mine.jpg.
  MonitorLayout two = one;
  two.push_back({"B", 1920, 0, {1080, 1920}, false});
  EXPECT_EQ(gnome->showBackground(two, {"/tmp/wallpapers/home-fedcba9876543210.jpg"}), std::nullopt);
  EXPECT_EQ(get("org.gnome.desktop.background", "picture-options"), "spanned");
  auto result = restoreDesktop(dir_.path(), nullptr, backend_.get(), log_);
  EXPECT_EQ(result.failed, 0);
  // Three keys were changed, picture-uri, picture-uri-dark and picture-options, and each counts
  // once although two wallpapers were shown.
  EXPECT_EQ(result.restored, 3);
  EXPECT_EQ(get("org.gnome.desktop.background", "picture-uri"), "file:///home/u/mine.jpg");
  EXPECT_EQ(get("org.gnome.desktop.background", "picture-options"), "scaled");
  EXPECT_FALSE(userSet("org.gnome.desktop.background", "picture-uri-dark")) << "the user had not set it";
  EXPECT_FALSE(fs::exists(originalSettingsFile(dir_.path())));
}

TEST_F(GnomeWallpaperTest, TheLockScreenGoesToTheScreensaverUnlessTheShellDrawsItFromTheBackground) {
  test_support::PrivateBus bus;
  testing::ServiceThread services;
  GRef<GDBusConnection> client = testing::connect(bus);
  ASSERT_TRUE(client) << "no private bus";
  auto gnome = open(client.get());
  std::string why;
  EXPECT_TRUE(gnome->showsLockScreenPicture(&why)) << "no shell says otherwise";
  EXPECT_EQ(gnome->showLockScreen("/tmp/lock-1.jpg"), std::nullopt);
  EXPECT_EQ(get("org.gnome.desktop.screensaver", "picture-uri"), "file:///tmp/lock-1.jpg");
  {
    // Lives only inside this block, so the older shell is gone before the next one starts. The
    // last check passes only if the change of owner makes the wallpaper object ask for the version
    // again.
    testing::FakeGnomeShell old(services, bus, "3.34.4");
    EXPECT_TRUE(gnome->showsLockScreenPicture(&why));
  }
  // A shell that started after the host is asked at the next lock.
  testing::FakeGnomeShell modern(services, bus, "43.9");
  EXPECT_FALSE(gnome->showsLockScreenPicture(&why));
  EXPECT_NE(why.find("GNOME Shell 43.9 draws its lock screen from the blurred desktop background"), std::string::npos)
      << why;
}

TEST_F(GnomeWallpaperTest, AStoreThatKeepsNothingIsNoDesktop) {
  // A memory backend forgets everything when the process ends, so a wallpaper set through it would
  // reach no desktop; open() must refuse it and say why.
  GRef<GSettingsBackend> memory(g_memory_settings_backend_new());
  EXPECT_NE(gsettingsUnreachable(memory.get(), true), std::nullopt);
  EXPECT_EQ(gsettingsUnreachable(backend_.get(), false), std::nullopt);
  std::string why;
  EXPECT_FALSE(GnomeWallpaper::open(originals_, memory.get(), nullptr, &why));
  EXPECT_NE(why.find("no dconf"), std::string::npos) << why;
}

// The pairs sit around the 3.36 boundary: 3.34.4 falls short by its minor number, 40.0 passes by
// its major number despite a minor of 0, and 2.32 fails on its major. Texts without a leading
// number count as not blurred.
TEST(GnomeShell, VersionsFromWhichTheLockScreenIsTheBlurredBackground) {
  const struct {
    const char* version;
    bool blurred;
  } cases[] = {{"3.34.4", false}, {"3.36", true}, {"3.38.1", true}, {"40.0", true}, {"45", true},
               {"2.32", false},   {"", false},    {"beta", false}};
  for (const auto& c : cases) EXPECT_EQ(shellDrawsLockFromBackground(c.version), c.blurred) << c.version;
}

TEST(GnomeRestore, AnUnknownSavedSettingIsKeptForAnotherTry) {
  test_support::TemporaryFolder dir;
  GRef<GSettingsBackend> backend(g_keyfile_settings_backend_new((dir / "keyfile").c_str(), "/", nullptr));
  {
    // The block ends this object before the restore works on the same folder.
    OriginalValues originals(originalSettingsFile(dir.path()));
    originals.remember({"gsettings", "org.example.missing", "picture-uri", "'x'"});
  }
  foundation::RecordingLog log;
  auto result = restoreDesktop(dir.path(), nullptr, backend.get(), log);
  EXPECT_EQ(result.failed, 1);
  // The entry must still be in the file after the failed restore, so that a later run can try it
  // again.
  EXPECT_EQ(OriginalValues(originalSettingsFile(dir.path())).values().size(), 1u);
  // Stops the test here if the count is wrong, since the next check indexes the first line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("org.example.missing"), std::string::npos);
}

}  // namespace
}  // namespace desktop
