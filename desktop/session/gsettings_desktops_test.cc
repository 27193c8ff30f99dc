// The desktops that keep their pictures in GSettings, each through its own backend over the real
// installed schemas and GSettings' keyfile backend: the keys each writes, one picture zoomed or
// spanned, the lock screen where it has one, and restore giving back exactly what the user had.
#include <gtest/gtest.h>

#include "desktop/common/xdg_places.h"
#include "desktop/gnome/gnome_wallpaper.h"
#include "desktop/session/desktop_backends.h"
#include "desktop/session/desktop_restore.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;

struct GSettingsDesktop {
  DesktopKind kind;
  const char* schema;      // the background's
  const char* pictureKey;  // picture-uri (a URI) or picture-filename (a path)
  bool uri;
  const char* lockSchema;  // none: the lock screen shows no picture of Lumiroll's
  const char* lockKey;
  // Another desktop's background that must stay as it was.
  const char* otherSchema;
};

void PrintTo(const GSettingsDesktop& d, std::ostream* os) { *os << desktopKindName(d.kind); }

class GSettingsDesktopTest : public ::testing::TestWithParam<GSettingsDesktop> {
 protected:
  GSettingsDesktopTest()
      : backend_(g_keyfile_settings_backend_new((dir_ / "keyfile").c_str(), "/", nullptr)),
        originals_(originalSettingsFile(dir_.path())) {}

  GRef<GSettings> settings(const char* schema) {
    return GRef<GSettings>(g_settings_new_with_backend(schema, backend_.get()));
  }
  std::string get(const char* schema, const char* key) {
    gchar* value = g_settings_get_string(settings(schema).get(), key);
    std::string text = value;
    g_free(value);
    return text;
  }
  bool userSet(const char* schema, const char* key) {
    return VariantRef(g_settings_get_user_value(settings(schema).get(), key)) != nullptr;
  }
  bool installed(const char* schema) { return schema == nullptr || gsettingsSchemaInstalled(schema); }

  test_support::TemporaryFolder dir_;
  GRef<GSettingsBackend> backend_;
  OriginalValues originals_;
  foundation::RecordingLog log_;
};

TEST_P(GSettingsDesktopTest, ShowsOnePictureZoomedOrSpannedAndRestoreGivesBackExactlyWhatWasThere) {
  const GSettingsDesktop& d = GetParam();
  if (!installed(d.schema) || !installed(d.lockSchema) || !installed(d.otherSchema)) {
    GTEST_SKIP() << "the desktop's schemas are not installed (scripts/setup.sh installs them)";
  }
  // The user had set the picture and left the options at their default.
  g_settings_set_string(settings(d.schema).get(), d.pictureKey, d.uri ? "file:///home/u/mine.jpg" : "/home/u/mine.jpg");
  g_settings_sync();
  const std::string otherBefore = d.otherSchema ? get(d.otherSchema, "picture-uri") : "";

  const DesktopPlaces places{"", backend_.get(), {}};
  std::string why;
  auto shown = backendOf(d.kind)->open({originals_, places, nullptr}, &why);
  ASSERT_TRUE(shown) << why;
  EXPECT_TRUE(shown->spansOnePicture());
  const MonitorLayout one{{"A", 0, 0, {1920, 1080}, true}};
  MonitorLayout two = one;
  two.push_back({"B", 1920, 0, {1280, 720}, false});
  const std::string file = "/tmp/wallpapers/home-0123456789abcdef.jpg";
  EXPECT_EQ(shown->showBackground(one, {file}), std::nullopt);
  EXPECT_EQ(get(d.schema, d.pictureKey), d.uri ? "file://" + file : file);
  EXPECT_EQ(get(d.schema, "picture-options"), "zoom");
  EXPECT_EQ(shown->showBackground(two, {file}), std::nullopt);
  EXPECT_EQ(get(d.schema, "picture-options"), "spanned");

  std::string lockWhy;
  EXPECT_EQ(shown->showsLockScreenPicture(&lockWhy), d.lockSchema != nullptr) << lockWhy;
  if (d.lockSchema) {
    EXPECT_EQ(shown->showLockScreen("/tmp/wallpapers/lock-1.jpg"), std::nullopt);
    EXPECT_EQ(get(d.lockSchema, d.lockKey), std::string(d.uri ? "file://" : "") + "/tmp/wallpapers/lock-1.jpg");
  } else {
    EXPECT_NE(lockWhy.find("lock"), std::string::npos) << lockWhy;
  }
  if (d.otherSchema) {
    EXPECT_EQ(get(d.otherSchema, "picture-uri"), otherBefore) << d.otherSchema << " is not this desktop's";
    EXPECT_FALSE(userSet(d.otherSchema, "picture-uri"));
  }

  const RestoreResult result = restoreDesktop(dir_.path(), nullptr, backend_.get(), log_);
  EXPECT_EQ(result.failed, 0) << ::testing::PrintToString(log_.lines);
  EXPECT_EQ(get(d.schema, d.pictureKey), d.uri ? "file:///home/u/mine.jpg" : "/home/u/mine.jpg");
  EXPECT_FALSE(userSet(d.schema, "picture-options")) << "absent before, absent again";
  if (d.lockSchema) {
    EXPECT_FALSE(userSet(d.lockSchema, d.lockKey));
  }
  EXPECT_FALSE(fs::exists(originalSettingsFile(dir_.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, GSettingsDesktopTest,
    ::testing::Values(
        GSettingsDesktop{DesktopKind::Cinnamon, "org.cinnamon.desktop.background", "picture-uri", true, nullptr, nullptr,
                         "org.gnome.desktop.background"},
        GSettingsDesktop{DesktopKind::Mate, "org.mate.background", "picture-filename", false, "org.mate.screensaver",
                         "picture-filename", "org.gnome.desktop.background"},
        GSettingsDesktop{DesktopKind::Budgie, "org.gnome.desktop.background", "picture-uri", true, nullptr, nullptr,
                         "org.cinnamon.desktop.background"},
        // GNOME writes GNOME's keys only, Cinnamon's installed schema left alone.
        GSettingsDesktop{DesktopKind::Gnome, "org.gnome.desktop.background", "picture-uri", true,
                         "org.gnome.desktop.screensaver", "picture-uri", "org.cinnamon.desktop.background"}),
    [](const ::testing::TestParamInfo<GSettingsDesktop>& info) {
      return std::string(backendOf(info.param.kind)->option);
    });

}  // namespace
}  // namespace desktop
