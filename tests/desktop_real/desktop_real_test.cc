// Lumiroll against the real desktops of Debian 12, headless: GNOME Shell on Wayland with one and two
// virtual monitors (one portrait), Plasma under Xvfb with ksmserver's screen locker. Each run goes as
// a person's does: the host starts, the session locks (the first lock switches), unlocks, locks again,
// the shell or the locker restarts, the user restores their own wallpaper. After each step the
// desktop's own settings, the files they name (each monitor's size) and a screenshot are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "desktop/common/monitor_copy.h"
#include "desktop/common/display_config.h"
#include "desktop/kde/kde_wallpaper.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "real_host.h"
#include "shell_session.h"

namespace desktop_real {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;

nlohmann::json imageStats(ShellSession& shell, const fs::path& file);
bool showsPicture(ShellSession& shell, const std::string& name, int r, int g, int b);

struct GnomeCase {
  const char* name;
  std::vector<imaging::Size> monitors;
  imaging::Size span;
  double scale = 1;  // the one monitor's, set through DisplayConfig
};

// Unlocks GNOME Shell's shield as the user's password would, and waits until it says so.
bool unlockShield(ShellSession& shell) {
  if (!shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive",
                  g_variant_new("(b)", FALSE))) {
    return false;
  }
  return shell.waitFor([&] {
    auto active = shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                             "GetActive", nullptr);
    gboolean on = TRUE;
    if (active) g_variant_get(active.get(), "(b)", &on);
    return !on;
  });
}

// Sets the shell's one monitor to `scale`, as GNOME's Settings do (ApplyMonitorsConfig, temporarily).
bool scaleMonitor(ShellSession& shell, double scale) {
  auto state = shell.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                          "org.gnome.Mutter.DisplayConfig", "GetCurrentState", nullptr);
  if (!state) return false;
  guint32 serial = 0;
  g_variant_get_child(state.get(), 0, "u", &serial);
  desktop::VariantRef monitors(g_variant_get_child_value(state.get(), 1));
  desktop::VariantRef monitor(g_variant_get_child_value(monitors.get(), 0));
  desktop::VariantRef identity(g_variant_get_child_value(monitor.get(), 0));
  const gchar* connector = nullptr;
  g_variant_get_child(identity.get(), 0, "&s", &connector);
  desktop::VariantRef modes(g_variant_get_child_value(monitor.get(), 1));
  std::string modeId;
  for (gsize m = 0; m < g_variant_n_children(modes.get()); ++m) {
    desktop::VariantRef mode(g_variant_get_child_value(modes.get(), m));
    desktop::VariantRef props(g_variant_get_child_value(mode.get(), 6));
    gboolean current = FALSE;
    if (g_variant_lookup(props.get(), "is-current", "b", &current) && current) {
      const gchar* id = nullptr;
      g_variant_get_child(mode.get(), 0, "&s", &id);
      modeId = id;
    }
  }
  GVariantBuilder logical;
  g_variant_builder_init(&logical, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
  GVariantBuilder members;
  g_variant_builder_init(&members, G_VARIANT_TYPE("a(ssa{sv})"));
  g_variant_builder_add(&members, "(ss@a{sv})", connector, modeId.c_str(), g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
  g_variant_builder_add(&logical, "(iiduba(ssa{sv}))", 0, 0, scale, 0u, TRUE, &members);
  return shell.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                    "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig",
                    g_variant_new("(uua(iiduba(ssa{sv}))@a{sv})", serial, 1u, &logical,
                                  g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0))) != nullptr;
}

void PrintTo(const GnomeCase& c, std::ostream* os) { *os << c.name << " monitor(s)"; }

class GnomeShellReal : public ::testing::TestWithParam<GnomeCase> {};

TEST_P(GnomeShellReal, FirstLockSwitchesEachMonitorShowsItsPhotoAndRestoreGivesTheUsersBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  const GnomeCase& c = GetParam();
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  ASSERT_TRUE(shell.startGnome(c.monitors)) << shell.error();
  if (c.scale != 1) {
    ASSERT_TRUE(scaleMonitor(shell, c.scale)) << shell.error();
    // The shell took the scale (its logical monitor's); the layout stays in the panel's pixels here
    // (Mutter's physical layout mode), where dividing by the scale gave a copy of half the size.
    double now = 0;
    ASSERT_TRUE(shell.waitFor([&] {
      auto state = shell.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                              "org.gnome.Mutter.DisplayConfig", "GetCurrentState", nullptr);
      if (!state) return false;
      desktop::VariantRef logical(g_variant_get_child_value(state.get(), 2));
      desktop::VariantRef first(g_variant_get_child_value(logical.get(), 0));
      g_variant_get_child(first.get(), 2, "d", &now);
      return now == c.scale;
    }, 20s)) << now;
    EXPECT_EQ(desktop::pixelSize(desktop::mutterMonitors(shell.session()).at(0)), c.monitors.front());
  }
  ASSERT_TRUE(shell.run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "file:///home/u/mine.jpg"}))
      << shell.error();
  Host host(shell, "gnome");
  ASSERT_TRUE(host.waitSaid("session locks come from org.gnome.Shell.ScreenShield")) << host.child().err;
  const auto size = c.monitors.front();
  EXPECT_TRUE(host.said("the screen is the monitor's, " + std::to_string(size.width) + "x" + std::to_string(size.height)))
      << host.child().err;

  // The first lock switches: the home screen's photo on the desktop, spanning every monitor.
  ASSERT_TRUE(shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "Lock",
                         nullptr))
      << shell.error();
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid("wallpapers are shown on the GNOME desktop")) << host.child().err;
  const auto first = shell.gsetting("org.gnome.desktop.background", "picture-uri");
  ASSERT_TRUE(first && first->rfind("file://" + (host.root() / "desktop/wallpapers/home-").string(), 0) == 0)
      << first.value_or(shell.error());
  EXPECT_EQ(shell.gsetting("org.gnome.desktop.background", "picture-uri-dark"), first);
  EXPECT_EQ(shell.gsetting("org.gnome.desktop.background", "picture-options"), c.monitors.size() > 1 ? "spanned" : "zoom");
  EXPECT_EQ(sizeOf(fileFromUri(*first)), c.span);
  std::cout << c.name << " copy: " << imageStats(shell, fileFromUri(*first)).dump() << "\n";
  if (c.monitors.size() == 1) {
    // Made from the photo itself at the monitor's size, not enlarged from the device's file.
    const std::string photo = lastPhoto(host.child().out, 1);
    EXPECT_EQ(fs::path(fileFromUri(*first)).filename(),
              copyName("home-", host.root() / "var/mobile/Media/Albums/Travel" / photo, c.span))
        << photo;
  }
  // GNOME 43 draws its lock screen from the background: no lock-screen copy is made.
  EXPECT_TRUE(host.waitSaid("draws its lock screen from the blurred desktop background")) << host.child().err;
  for (const auto& e : fs::directory_iterator(host.root() / "desktop/wallpapers")) {
    EXPECT_NE(e.path().filename().string().rfind("lock-", 0), 0u) << e.path();
  }

  // Unlocked, the desktop shows the copy: the screenshot's middle of each monitor is the copy's.
  ASSERT_TRUE(shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive",
                         g_variant_new("(b)", FALSE)))
      << shell.error();
  ASSERT_TRUE(shell.waitFor([&] {
    auto active = shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                             "GetActive", nullptr);
    gboolean on = TRUE;
    if (active) g_variant_get(active.get(), "(b)", &on);
    return !on;
  }));
  const imaging::DecodeResult copy = imaging::decodeFile(fileFromUri(*first));
  ASSERT_TRUE(copy.image);
  bool matched = false;
  std::string seen;
  // The shell fades the background in: a few screenshots may come before it settles.
  for (int attempt = 0; attempt < 20 && !matched; ++attempt) {
    auto shot = shell.screenshot("gnome-" + std::string(c.name) + "-unlocked");
    ASSERT_TRUE(shot) << shell.error();
    const imaging::DecodeResult screen = imaging::decodeFile(*shot);
    ASSERT_TRUE(screen.image) << screen.error;
    ASSERT_EQ(screen.image->size(), c.span);
    matched = true;
    seen.clear();
    int x = 0;
    for (const auto& m : c.monitors) {
      const int left = x + m.width / 4, top = m.height / 4;
      const double want = meanLevel(*copy.image, left, top, m.width / 2, m.height / 2);
      const double got = meanLevel(*screen.image, left, top, m.width / 2, m.height / 2);
      seen += std::to_string(got) + " for " + std::to_string(want) + "; ";
      matched = matched && std::abs(want - got) < 12;
      x += m.width;
    }
    if (!matched) std::this_thread::sleep_for(500ms);
  }
  EXPECT_TRUE(matched) << seen << " screenshot in " << shell.home();

  // The next lock switches again: a new copy under a new name.
  ASSERT_TRUE(shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "Lock", nullptr));
  ASSERT_TRUE(host.waitWallpapers(4)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return shell.gsetting("org.gnome.desktop.background", "picture-uri") != first; }));
  const auto second = shell.gsetting("org.gnome.desktop.background", "picture-uri");

  // The shell restarts (locked, it comes back unlocked): the host hears the new shell, takes its
  // state, and its next lock switches.
  ASSERT_TRUE(shell.restartGnome()) << shell.error();
  ASSERT_TRUE(host.waitSaid("session locks come from org.gnome.Shell.ScreenShield", 2)) << host.child().err;
  ASSERT_TRUE(shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "Lock", nullptr));
  ASSERT_TRUE(host.waitWallpapers(6)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return shell.gsetting("org.gnome.desktop.background", "picture-uri") != second; }));

  // The user picks their own picture, as GNOME's Settings do: noticed at once and said, and the
  // desktop's background pauses while the device goes on switching.
  const fs::path own = shell.home() / "own.jpg";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::solidImage(c.span, 40, 170, 90), own));
  const auto pick = [&](const fs::path& picture) {
    for (const char* key : {"picture-uri", "picture-uri-dark"}) {
      ASSERT_TRUE(shell.run({"gsettings", "set", "org.gnome.desktop.background", key, "file://" + picture.string()}))
          << shell.error();
    }
  };
  pick(own);
  ASSERT_TRUE(host.waitSaid("wallpaper was set to file://" + own.string() + " by someone else")) << host.child().err;
  const auto status = shell.run({program().string(), "desktop", "status", "--root", host.root().string()});
  EXPECT_NE(status.value_or("").find("paused: the GNOME desktop's wallpaper is yours (the wallpaper was set to file://" +
                                     own.string()),
            std::string::npos)
      << status.value_or(shell.error());
  const auto unlock = [&] { return unlockShield(shell); };
  ASSERT_TRUE(unlock()) << shell.error();
  ASSERT_TRUE(shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "Lock", nullptr));
  ASSERT_TRUE(host.waitWallpapers(8)) << host.child().out << host.child().err;
  EXPECT_EQ(shell.gsetting("org.gnome.desktop.background", "picture-uri"), "file://" + own.string());
  ASSERT_TRUE(unlock()) << shell.error();
  // Spanned over monitors of two shapes the screenshot's middle holds some black: one monitor's is
  // looked at.
  if (c.monitors.size() == 1) {
    EXPECT_TRUE(showsPicture(shell, "gnome-" + std::string(c.name) + "-own-pick", 40, 170, 90));
  }
  // `lumiroll desktop resume`: Lumiroll's copy at once.
  ASSERT_TRUE(shell.run({program().string(), "desktop", "resume", "--root", host.root().string()})) << shell.error();
  ASSERT_TRUE(shell.waitFor([&] {
    return shell.gsetting("org.gnome.desktop.background", "picture-uri").value_or("").rfind(
               "file://" + (host.root() / "desktop/wallpapers/home-").string(), 0) == 0;
  }, 20s)) << host.child().err;
  // Picked again and left so: restore gives back this latest pick of the user's.
  pick(own);
  ASSERT_TRUE(host.waitSaid("by someone else", 2)) << host.child().err;
  EXPECT_EQ(host.quit(), 0) << host.child().err;

  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
  EXPECT_EQ(shell.gsetting("org.gnome.desktop.background", "picture-uri"), "file://" + own.string());
  EXPECT_EQ(shell.gsetting("org.gnome.desktop.background", "picture-options"), "zoom");
  EXPECT_FALSE(fs::exists(host.root() / "desktop/original-settings.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, GnomeShellReal,
    ::testing::Values(GnomeCase{"one", {{1920, 1080}}, {1920, 1080}},
                      GnomeCase{"two", {{1920, 1080}, {1080, 1920}}, {3000, 1920}},
                      // A HiDPI panel at 200%: the copy has the panel's pixels, not its layout's half.
                      GnomeCase{"one_x2", {{1920, 1080}}, {1920, 1080}, 2}),
    [](const ::testing::TestParamInfo<GnomeCase>& info) { return std::string(info.param.name); });

// Under shuffle on two monitors of the real shell: each lock puts two different photos on the
// monitors, neither monitor shows the photo it showed at the lock before, and every photo of the
// album comes once on the monitors before any comes again.
TEST(GnomeShellShuffleReal, EachLockDealsTheMonitorsDifferentPhotosFromTheDeck) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  ASSERT_TRUE(shell.startGnome({{1280, 720}, {1280, 720}})) << shell.error();
  // Six landscape photos, as both monitors are: each fits either.
  const fs::path album = shell.home() / "device/var/mobile/Media/Albums/Travel";
  fs::create_directories(album);
  for (std::uint32_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(imaging::writeJpeg(*imaging::patternImage({1600, 1000}, 40 + i), album / ("shot-" + std::to_string(i) + ".jpg")));
  }
  Host host(shell, "gnome", imaging::Size{1600, 1000});
  // Only the home screen switches at a lock, from the album above and the Host's own three photos.
  host.child().send("set wallpaperModeLumiroll int 1\nset shuffleLumiroll bool true\n"
                    "post com.dervaki.lumiroll/reloadLumirollSettings\n");
  ASSERT_TRUE(host.waitSaid("session locks come from org.gnome.Shell.ScreenShield")) << host.child().err;
  const auto picks = [&] {
    std::ifstream in(host.root() / "desktop/monitor-picks.json");
    const auto json = nlohmann::json::parse(in, nullptr, false);
    std::map<std::string, std::string> byMonitor;
    if (json.is_object() && json.contains("monitors")) {
      for (const auto& [id, photo] : json["monitors"].items()) byMonitor[id] = fs::path(photo.get<std::string>()).filename();
    }
    return byMonitor;
  };
  const auto unlock = [&] { return unlockShield(shell); };
  std::vector<std::map<std::string, std::string>> shown;
  std::set<std::string> deck;
  for (int lock = 1; lock <= 4; ++lock) {
    const auto before = shell.gsetting("org.gnome.desktop.background", "picture-uri");
    ASSERT_TRUE(shell.call("org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "Lock",
                           nullptr))
        << shell.error();
    ASSERT_TRUE(host.waitWallpapers(lock)) << host.child().out << host.child().err;
    ASSERT_TRUE(shell.waitFor([&] { return shell.gsetting("org.gnome.desktop.background", "picture-uri") != before; }));
    const auto now = picks();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_NE(now.begin()->second, std::next(now.begin())->second) << "one photo on both monitors at lock " << lock;
    if (!shown.empty()) {
      for (const auto& [id, photo] : now) EXPECT_NE(shown.back().at(id), photo) << id << " twice in a row at lock " << lock;
    }
    shown.push_back(now);
    for (const auto& [id, photo] : now) deck.insert(photo);
    ASSERT_TRUE(unlock()) << shell.error();
  }
  // The deck of nine: four locks on two monitors show eight different photos.
  EXPECT_EQ(deck.size(), 8u);
  std::this_thread::sleep_for(1s);  // the shell fades the new background in
  EXPECT_TRUE(shell.screenshot("gnome-shuffle-two-unlocked")) << shell.error();
  EXPECT_EQ(host.quit(), 0) << host.child().err;
  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
}

// Whether the screenshot's middle shows a picture of that colour, within a few tries (the shell fades
// a new wallpaper in).
bool showsPicture(ShellSession& shell, const std::string& name, int r, int g, int b) {
  std::string seen;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (attempt) std::this_thread::sleep_for(500ms);
    auto shot = shell.screenshot(name);
    if (!shot) continue;
    const imaging::DecodeResult screen = imaging::decodeFile(*shot);
    if (!screen.image) continue;
    const imaging::Image& image = *screen.image;
    const int left = image.width / 4, top = image.height / 4, w = image.width / 2, h = image.height / 2;
    double sum[3] = {0, 0, 0};
    for (int y = top; y < top + h; ++y) {
      for (int x = left; x < left + w; ++x) {
        for (int c = 0; c < 3; ++c) sum[c] += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.bands + c];
      }
    }
    const double n = static_cast<double>(w) * h;
    seen = std::to_string(sum[0] / n) + "," + std::to_string(sum[1] / n) + "," + std::to_string(sum[2] / n);
    if (std::abs(sum[0] / n - r) < 12 && std::abs(sum[1] / n - g) < 12 && std::abs(sum[2] / n - b) < 12) return true;
  }
  ADD_FAILURE() << name << ": the screen's middle is " << seen << ", not " << r << "," << g << "," << b;
  return false;
}

// `lumiroll image-stats` of a file: its size and sharpness, as the scenario checks read them.
nlohmann::json imageStats(ShellSession& shell, const fs::path& file) {
  auto printed = shell.run({program().string(), "image-stats", file.string()});
  return nlohmann::json::parse(printed.value_or("{}"), nullptr, false);
}

nlohmann::json plasmaDesktops(ShellSession& shell) {
  auto printed = desktop::evaluatePlasmaScript(shell.session(), desktop::plasmaReadScript(), nullptr);
  return nlohmann::json::parse(printed.value_or("[]"), nullptr, false);
}

// One screen: Xvfb gives Qt one (see ShellSession::startPlasma); several screens' desktops are the
// unit tests' (kde_wallpaper_test.cc).
TEST(PlasmaReal, FirstLockSwitchesTheScreensDesktopFillsItAndRestoreGivesAllBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  const imaging::Size primary{1920, 1080};
  ASSERT_TRUE(shell.startPlasma(primary)) << shell.error();
  const std::size_t screens = 1;
  // The user's own wallpaper, set as Plasma's own tool sets it: a picture no default looks like.
  const fs::path mine = shell.home() / "mine.jpg";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::solidImage(primary, 40, 170, 90), mine));
  ASSERT_TRUE(shell.run({"plasma-apply-wallpaperimage", mine.string()})) << shell.error();
  nlohmann::json before;
  ASSERT_TRUE(shell.waitFor([&] {
    before = plasmaDesktops(shell);
    return before.is_array() && !before.empty() && before[0].value("image", "") == "file://" + mine.string();
  }, 20s)) << before.dump();
  Host host(shell, "kde");
  ASSERT_TRUE(host.waitSaid("session locks come from org.freedesktop.ScreenSaver")) << host.child().err;
  EXPECT_TRUE(host.said("the screen is the monitor's, " + std::to_string(primary.width) + "x" +
                        std::to_string(primary.height)))
      << host.child().err;

  const fs::path locker = shell.home() / "config" / "kscreenlockerrc";
  const auto lockImage = [&]() -> std::string {
    std::ifstream in(locker);
    std::string line, image;
    while (std::getline(in, line)) {
      if (line.rfind("Image=", 0) == 0) image = line.substr(6);
    }
    return image;
  };
  const auto lockNow = [&] {
    return shell.call("org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "Lock", nullptr) !=
           nullptr;
  };
  const std::string homePrefix = "file://" + (host.root() / "desktop/wallpapers/home-").string();
  // Each screen's desktop shows a copy of its own, the size of its screen, scaled and cropped.
  const auto desktopsShown = [&](const std::set<std::string>& notThese) {
    std::set<std::string> images;
    for (const auto& d : plasmaDesktops(shell)) {
      if (d.value("screen", -1) < 0) continue;
      const std::string image = d.value("image", "");
      if (image.rfind(homePrefix, 0) != 0 || notThese.count(image)) return std::set<std::string>{};
      // No preview image over it: the plugin shows the image, and whoever sets the next one is seen.
      EXPECT_EQ(d.value("preview", ""), "null");
      EXPECT_EQ(d.value("fillMode", ""), "2");
      EXPECT_EQ(sizeOf(fileFromUri(image)), (imaging::Size{d.value("width", 0), d.value("height", 0)})) << d.dump();
      images.insert(image);
    }
    return images;
  };
  ASSERT_TRUE(lockNow()) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid("wallpapers are shown on the KDE Plasma desktop")) << host.child().err;
  std::set<std::string> first;
  ASSERT_TRUE(shell.waitFor([&] { return (first = desktopsShown({})).size() == screens; })) << plasmaDesktops(shell).dump();
  const std::string lockPrefix = "file://" + (host.root() / "desktop/wallpapers/lock-").string();
  ASSERT_TRUE(shell.waitFor([&] { return lockImage().rfind(lockPrefix, 0) == 0; })) << lockImage();
  const std::string lock = lockImage();
  EXPECT_EQ(sizeOf(fileFromUri(lock)), primary) << lock;

  // The locker restarts while locked: it comes back unlocked, the host takes that state, and the
  // next lock switches again.
  ASSERT_TRUE(shell.restartLocker()) << shell.error();
  ASSERT_TRUE(host.waitSaid("session locks come from org.freedesktop.ScreenSaver", 2)) << host.child().err;
  ASSERT_TRUE(lockNow()) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(4)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return desktopsShown(first).size() == screens; })) << plasmaDesktops(shell).dump();
  EXPECT_TRUE(shell.waitFor([&] { return lockImage() != lock; })) << host.child().out;
  // The greeter read its picture as this lock began: the one written ahead at the last lock, which
  // is the copy of the photo this lock switched to (copies are named by their content).
  const std::string photo = lastPhoto(host.child().out, 2);
  EXPECT_EQ(fs::path(fileFromUri(lock)).filename(),
            copyName("lock-", host.root() / "var/mobile/Media/Albums/Travel" / photo, primary))
      << "the lock screen showed another photo than " << photo << ", the one the device switched to";
  EXPECT_TRUE(shell.screenshot("plasma-locked")) << shell.error();
  EXPECT_EQ(host.quit(), 0) << host.child().err;

  // A host started again (a new login) goes on where the last left off and writes the lock copy ahead
  // at start: the first lock's greeter shows the photo after the two shown, the one that lock switches
  // to, not the picture left before.
  host.start("kde");
  const std::string ahead = copyName("lock-", host.root() / "var/mobile/Media/Albums/Travel/IMG_0003.jpg", primary);
  EXPECT_TRUE(shell.waitFor([&] { return fs::path(fileFromUri(lockImage())).filename() == ahead; }, 30s))
      << lockImage() << " not " << ahead << host.child().err;
  EXPECT_EQ(host.quit(), 0) << host.child().err;

  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
  const nlohmann::json after = plasmaDesktops(shell);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A preview image never written reads as empty; the plugin's own default is "null": both are none.
    const auto none = [](std::string preview) { return preview == "null" ? std::string() : preview; };
    EXPECT_EQ(none(after[i].value("preview", "")), none(before[i].value("preview", ""))) << before[i].dump();
    for (const char* key : {"image", "plugin"}) {
      EXPECT_EQ(after[i].value(key, ""), before[i].value(key, "")) << key << " of " << before[i].dump();
    }
  }
  EXPECT_EQ(lockImage(), "");
  EXPECT_FALSE(fs::exists(host.root() / "desktop/original-settings.json"));
  // And the desktop shows it again, without the shell restarting (the locker restarted, as the way
  // out of its lock screen here).
  ASSERT_TRUE(shell.restartLocker()) << shell.error();
  EXPECT_TRUE(showsPicture(shell, "plasma-restored", 40, 170, 90));
}

// Under shuffle the lock screen's next photo is dealt from the deck right after its switch: the
// greeter, which reads its picture as the lock begins, shows the photo that lock switches to.
TEST(PlasmaShuffleReal, TheGreeterShowsTheDealtPhotoTheLockSwitchesTo) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  const imaging::Size primary{1280, 720};
  ASSERT_TRUE(shell.startPlasma(primary)) << shell.error();
  Host host(shell, "kde");
  host.child().send("set shuffleLumiroll bool true\npost com.dervaki.lumiroll/reloadLumirollSettings\n");
  ASSERT_TRUE(host.waitSaid("session locks come from org.freedesktop.ScreenSaver")) << host.child().err;
  const fs::path locker = shell.home() / "config" / "kscreenlockerrc";
  const auto lockImage = [&]() -> std::string {
    std::ifstream in(locker);
    std::string line, image;
    while (std::getline(in, line)) {
      if (line.rfind("Image=", 0) == 0) image = line.substr(6);
    }
    return image;
  };
  const fs::path album = host.root() / "var/mobile/Media/Albums/Travel";
  // `locks` locks of one host; `fromStart`: its first lock's greeter already shows the photo that lock
  // switches to (written ahead at start).
  const auto locks = [&](int count, bool fromStart) {
    std::size_t wallpapers = 0;
    for (int lock = 1; lock <= count; ++lock) {
      // What the greeter reads as this lock begins: the copy written ahead at the last lock or start.
      const std::string ahead = lockImage();
      ASSERT_TRUE(shell.call("org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "Lock",
                             nullptr))
          << shell.error();
      wallpapers += 2;
      ASSERT_TRUE(host.waitWallpapers(wallpapers)) << host.child().out << host.child().err;
      const std::string photo = lastPhoto(host.child().out, 2);
      if (lock > 1 || fromStart) {
        EXPECT_EQ(fs::path(fileFromUri(ahead)).filename(), copyName("lock-", album / photo, primary))
            << "lock " << lock << ": the greeter showed another photo than " << photo
            << ", the one the device switched to";
        if (lock == 2 && !fromStart) {
          EXPECT_TRUE(shell.screenshot("plasma-shuffle-locked")) << shell.error();
        }
      }
      // The next one written ahead, another photo than this lock's.
      ASSERT_TRUE(shell.waitFor([&] { return lockImage() != ahead; }, 30s)) << host.child().err;
      EXPECT_NE(fs::path(fileFromUri(lockImage())).filename(), copyName("lock-", album / photo, primary));
      // The locker restarted is the way out of its lock screen here: it comes back unlocked.
      ASSERT_TRUE(shell.restartLocker()) << shell.error();
      ASSERT_TRUE(host.waitSaid("session locks come from org.freedesktop.ScreenSaver", lock + 1)) << host.child().err;
    }
  };
  // The albums are chosen once the first host runs: nothing is written ahead at its start.
  locks(3, false);
  EXPECT_EQ(host.quit(), 0) << host.child().err;
  // A new login goes on from the kept place; one without it starts where the deck deals: either way
  // the copy written ahead at start is the photo the first lock switches to.
  for (const bool placesKept : {true, false}) {
    if (!placesKept) fs::remove(host.root() / "desktop/screen-places.json");
    host.start("kde");
    ASSERT_TRUE(host.waitSaid("session locks come from org.freedesktop.ScreenSaver")) << host.child().err;
    // The copy for the first lock is written ahead once the host has started.
    ASSERT_TRUE(host.waitSaid("wallpapers are shown on the KDE Plasma desktop")) << host.child().err;
    locks(2, true);
    EXPECT_EQ(host.quit(), 0) << host.child().err;
  }
  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
}

// Plasma on Wayland: kwin_wayland's virtual outputs, two screens, found by "auto", the first lock of
// kwin's own screen locker switches, each screen's desktop its own copy at its size, the shell
// restarted keeps them, a screen turned portrait gets its copy made again at once, and restore gives
// every desktop back.
TEST(PlasmaWaylandReal, EachScreensDesktopShowsItsOwnCopyKeptByTheShellRestartedFollowsItsTurnAndRestoreGivesAllBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  const imaging::Size screen{1280, 720};
  ASSERT_TRUE(shell.startPlasmaWayland(2, screen)) << shell.error();
  const nlohmann::json before = plasmaDesktops(shell);
  Host host(shell, "auto");
  ASSERT_TRUE(host.waitSaid("session locks come from org.freedesktop.ScreenSaver")) << host.child().err;
  const std::string homePrefix = "file://" + (host.root() / "desktop/wallpapers/home-").string();
  const auto shown = [&] {
    std::set<std::string> images;
    for (const auto& d : plasmaDesktops(shell)) {
      if (d.value("screen", -1) < 0) continue;
      const std::string image = d.value("image", "");
      if (image.rfind(homePrefix, 0) != 0) return std::set<std::string>{};
      EXPECT_EQ(sizeOf(fileFromUri(image)), (imaging::Size{d.value("width", 0), d.value("height", 0)})) << d.dump();
      images.insert(image);
    }
    return images;
  };
  const auto lockNow = [&] {
    return shell.call("org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "Lock", nullptr) !=
           nullptr;
  };
  ASSERT_TRUE(lockNow()) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid("wallpapers are shown on the KDE Plasma desktop")) << host.child().err;
  std::set<std::string> first;
  // A copy of its own on each screen.
  ASSERT_TRUE(shell.waitFor([&] { return (first = shown()).size() == 2; })) << plasmaDesktops(shell).dump();

  // The shell restarted keeps what was written (its own configuration holds it), and restore reaches
  // the new shell. (kwin's locker unlocks only for a password or logind, so no later lock here.)
  ASSERT_TRUE(shell.restartPlasmaShell()) << shell.error();
  EXPECT_EQ(shown(), first) << plasmaDesktops(shell).dump();

  // A screen turned to portrait: its desktop gets a new copy of the turned size within a few
  // seconds, without a lock; the other keeps its own. Then the primary turned: the lock screen's
  // copy is made again at its new size too.
  const fs::path locker = shell.home() / "config" / "kscreenlockerrc";
  const auto lockCopy = [&] {
    std::ifstream in(locker);
    std::string line, image;
    while (std::getline(in, line)) {
      if (line.rfind("Image=", 0) == 0) image = line.substr(6);
    }
    return image;
  };
  const auto desktopOn = [&](int screen) {
    for (const auto& d : plasmaDesktops(shell)) {
      if (d.value("screen", -1) == screen) return d;
    }
    return nlohmann::json::object();
  };
  const std::string lockBefore = lockCopy();
  EXPECT_EQ(sizeOf(fileFromUri(lockBefore)), screen) << lockBefore;
  const std::string otherBefore = desktopOn(0).value("image", "");
  const imaging::Size portrait{screen.height, screen.width};
  struct Turn {
    const char* output;
    int screen;
  };
  for (const Turn& turn : {Turn{"Virtual-1", 1}, Turn{"Virtual-0", 0}}) {
    const std::string before = desktopOn(turn.screen).value("image", "");
    ASSERT_TRUE(shell.run({"kscreen-doctor", std::string("output.") + turn.output + ".rotation.left"})) << shell.error();
    const auto turned = std::chrono::steady_clock::now();
    nlohmann::json now;
    EXPECT_TRUE(shell.waitFor([&] {
      now = desktopOn(turn.screen);
      const std::string image = now.value("image", "");
      return image != before && image.rfind(homePrefix, 0) == 0 && sizeOf(fileFromUri(image)) == portrait;
    }, 5s)) << turn.output << ": " << now.dump() << host.child().err;
    std::cout << turn.output << " turned: its copy followed in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - turned).count()
              << " ms\n";
    if (turn.screen == 1) {
      EXPECT_EQ(desktopOn(0).value("image", ""), otherBefore);
    }
  }
  EXPECT_TRUE(shell.waitFor([&] { return sizeOf(fileFromUri(lockCopy())) == portrait; }, 5s)) << lockCopy();
  EXPECT_EQ(host.quit(), 0) << host.child().err;
  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
  const nlohmann::json after = plasmaDesktops(shell);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    for (const char* key : {"image", "plugin"}) {
      EXPECT_EQ(after[i].value(key, ""), before[i].value(key, "")) << key << " of " << before[i].dump();
    }
  }
}

// Plasma on Wayland, two screens of 1920x1080 layout pixels at 100% and at 200%: each screen's
// desktop shows a copy with the screen's own pixels (3840x2160 at 200%), as sharp as the photo.
class PlasmaWaylandScaledReal : public ::testing::TestWithParam<int> {};

TEST_P(PlasmaWaylandScaledReal, EachScreensCopyHasTheScreensOwnPixels) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  const int scale = GetParam();
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  const imaging::Size logical{1920, 1080};
  ASSERT_TRUE(shell.startPlasmaWayland(2, logical, scale)) << shell.error();
  ASSERT_TRUE(shell.waitFor([&] {
    int shown = 0;
    for (const auto& d : plasmaDesktops(shell)) shown += d.value("screen", -1) >= 0;
    return shown == 2;
  })) << plasmaDesktops(shell).dump();
  const imaging::Size pixels{logical.width * scale, logical.height * scale};
  Host host(shell, "kde", imaging::Size{3840, 2160});
  ASSERT_TRUE(host.waitSaid("the screen is the monitor's, " + std::to_string(pixels.width) + "x" +
                            std::to_string(pixels.height)))
      << host.child().err;
  host.child().send("lock\n");
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid("wallpapers are shown on the KDE Plasma desktop")) << host.child().err;
  const std::string homePrefix = "file://" + (host.root() / "desktop/wallpapers/home-").string();
  const fs::path photo = host.root() / "var/mobile/Media/Albums/Travel/photo-0.jpg";
  const double photoSharpness = imageStats(shell, photo).value("sharpness", 0.0);
  int checked = 0;
  for (const auto& d : plasmaDesktops(shell)) {
    if (d.value("screen", -1) < 0) continue;
    const std::string image = d.value("image", "");
    ASSERT_EQ(image.rfind(homePrefix, 0), 0u) << d.dump();
    const nlohmann::json stats = imageStats(shell, fileFromUri(image));
    EXPECT_EQ(stats.value("width", 0), pixels.width) << stats.dump();
    EXPECT_EQ(stats.value("height", 0), pixels.height) << stats.dump();
    // At the photo's own size (200%) the copy is the photo pixel for pixel: its detail kept.
    EXPECT_GT(stats.value("sharpness", 0.0), 0.9 * photoSharpness) << stats.dump() << " photo " << photoSharpness;
    std::cout << "scale " << scale << " screen " << d.value("screen", -1) << ": " << stats.dump() << " (photo sharpness "
              << photoSharpness << ")\n";
    ++checked;
  }
  EXPECT_EQ(checked, 2);

  // The user picks their own picture with Plasma's own tool: noticed as the shell writes its
  // configuration, and both desktops keep it while the device goes on switching, until resumed.
  const fs::path own = shell.home() / "own.jpg";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::solidImage(logical, 200, 60, 40), own));
  ASSERT_TRUE(shell.run({"plasma-apply-wallpaperimage", own.string()})) << shell.error();
  ASSERT_TRUE(host.waitSaid("by someone else")) << host.child().err;
  host.child().send("lock\n");
  ASSERT_TRUE(host.waitWallpapers(4)) << host.child().out << host.child().err;
  const auto showing = [&](const std::string& prefix) {
    int n = 0;
    for (const auto& d : plasmaDesktops(shell)) {
      if (d.value("screen", -1) >= 0 && d.value("image", "").rfind(prefix, 0) == 0) ++n;
    }
    return n;
  };
  EXPECT_EQ(showing("file://" + own.string()), 2) << plasmaDesktops(shell).dump() << host.child().err;
  ASSERT_TRUE(shell.run({program().string(), "desktop", "resume", "--root", host.root().string()})) << shell.error();
  EXPECT_TRUE(shell.waitFor([&] { return showing(homePrefix) == 2; }, 20s)) << plasmaDesktops(shell).dump() << host.child().err;

  EXPECT_EQ(host.quit(), 0) << host.child().err;
}

INSTANTIATE_TEST_SUITE_P(Scale, PlasmaWaylandScaledReal, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

}  // namespace
}  // namespace desktop_real

