// `lumiroll springboard --desktop gnome` and `lumiroll desktop restore` as child processes, on a
// private session bus with a fake screensaver and a fake compositor, over the real GNOME schemas with
// GSettings' keyfile backend in a temporary config folder.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/common/xdg_places.h"
#include "desktop/kde/kde_wallpaper.h"
#include "testing/desktop/fake_services.h"
#include "hosts/device_plumbing/device_install.h"
#include "hosts/control_client/control_interface.h"
#include "hosts/demo/sample_photos.h"
#include "hosts/desktop/desktop_commands.h"
#include "hosts/desktop/desktop_host.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "platform/foundation/darwin_bus_transport.h"
#include "testing/child_process.h"
#include "testing/temporary_folder.h"

namespace hosts::desktop_host {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tests run the built binary, found in the bin folder beside the deliverables folder, so it
// has to be built before they run.
fs::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// A child with its own environment.
struct Child : test_support::ChildProcess {
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env)
      : ChildProcess(args, {.environment = env}) {}
};

// The keyfile backend's file: one group per schema path, values in GVariant text.
std::optional<std::string> keyfileString(const fs::path& keyfile, const char* group, const char* key) {
  // The result is empty when the file, the group or the key is missing, and also when the value is
  // not a string. The tests rely on this to tell a key that was reset from one set to some text.
  GKeyFile* file = g_key_file_new();
  std::optional<std::string> value;
  if (g_key_file_load_from_file(file, keyfile.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* text = g_key_file_get_value(file, group, key, nullptr)) {
      GVariant* parsed = g_variant_parse(G_VARIANT_TYPE_STRING, text, nullptr, nullptr, nullptr);
      if (parsed) value = g_variant_get_string(parsed, nullptr);
      if (parsed) g_variant_unref(parsed);
      g_free(text);
    }
  }
  g_key_file_free(file);
  return value;
}

std::string fileFromUri(const std::string& uri) {
  // A null result, for text that is not a file URI, becomes an empty string; g_free accepts null.
  gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  std::string text = path ? path : "";
  g_free(path);
  return text;
}

// A host's environment on the private bus at `busAddress`, with no system bus and GSettings in a
// keyfile under `dir`'s config folder, as the GNOME tests read it back.
std::vector<std::string> keyfileDesktopEnvironment(const std::string& busAddress, const fs::path& dir) {
  return {"DBUS_SESSION_BUS_ADDRESS=" + busAddress,
          "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-system-bus").string(),
          "GSETTINGS_BACKEND=keyfile",
          "XDG_CONFIG_HOME=" + (dir / "config").string(),
          "HOME=" + dir.string(),
          "PATH=/usr/bin:/bin"};
}

TEST(DesktopHost, SessionLocksSwitchWallpapersThatGnomeShowsAndRestoreGivesTheUsersBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  desktop::testing::ServiceThread services;
  desktop::testing::FakeDisplayConfig display(services, bus, {640, 400}, {1920, 1080});

  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path keyfile = dir / "config" / "glib-2.0" / "settings" / "keyfile";
  ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 3}}));
  fs::create_directories(keyfile.parent_path());
  std::ofstream(keyfile) << "[org/gnome/desktop/background]\npicture-uri='file:///home/u/mine.jpg'\n";
  const std::vector<std::string> env = keyfileDesktopEnvironment(bus.address(), dir.path());

  Child host({program().string(), "springboard", "--root", root.string(), "--desktop", "gnome", "--seed", "1"}, env);
  host.send("set albumNameLockscreenLumiroll string Travel\nset albumNameHomescreenLumiroll string Travel\n"
            "post com.dervaki.lumiroll/reloadLumirollSettings\nstate\n");
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == 1; })) << host.out << host.err;
  EXPECT_NE(host.err.find("the screen is the monitor's, 640x400"), std::string::npos) << host.err;
  // The screensaver service starts after the host (GNOME starts it on demand): it is heard from then
  // on, and its unlocked session unlocks the device, so the first lock switches.
  desktop::testing::FakeScreenSaver saver(services, bus, "org.gnome.ScreenSaver");
  ASSERT_TRUE(host.readUntil([&] { return host.err.find("session locks come from org.gnome.ScreenSaver") != std::string::npos; }))
      << host.err;
  // The state asked then is taken before the next command runs.
  host.send("state\n");
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == 2; })) << host.out << host.err;

  // Each file is shown on the desktop right after the host reports it saved.
  auto shownAfter = [&](std::size_t wallpapers, const char* group, const std::optional<std::string>& before) {
    host.readUntil([&] {
      const auto now = keyfileString(keyfile, group, "picture-uri");
      return host.count("\"event\":\"wallpaper\"") == wallpapers && now && now != before;
    });
    return keyfileString(keyfile, group, "picture-uri");
  };
  saver.setActive(true);
  const auto home = shownAfter(2, "org/gnome/desktop/background", "file:///home/u/mine.jpg");
  const auto lock = shownAfter(2, "org/gnome/desktop/screensaver", std::nullopt);
  ASSERT_TRUE(home && lock && *home != "file:///home/u/mine.jpg") << host.out << host.err;
  EXPECT_EQ(keyfileString(keyfile, "org/gnome/desktop/background", "picture-uri-dark"), home);
  // Two monitors side by side: one picture spans them; the locker's is the primary's size.
  EXPECT_EQ(keyfileString(keyfile, "org/gnome/desktop/background", "picture-options"), "spanned");
  const std::pair<std::string, imaging::Size> shownSizes[] = {{*home, {640 + 1920, 1080}}, {*lock, {640, 400}}};
  for (const auto& [uri, size] : shownSizes) {
    const fs::path shown = fileFromUri(uri);
    EXPECT_EQ(shown.parent_path(), root / "desktop" / "wallpapers") << uri;
    const imaging::DecodeResult decoded = imaging::decodeFile(shown);
    ASSERT_TRUE(decoded.image) << uri << ": " << decoded.error;
    EXPECT_EQ(decoded.image->size(), size) << uri;
  }

  // A new layout: the background is made again for it, from the same photos.
  display.change({800, 600}, {800, 600});
  const auto relaid = shownAfter(2, "org/gnome/desktop/background", home);
  ASSERT_TRUE(relaid && relaid != home) << host.err;
  EXPECT_EQ(imaging::decodeFile(fileFromUri(*relaid)).image->size(), (imaging::Size{1600, 600}));

  // The unlock and the next lock: a new file under a new name.
  saver.setActive(false);
  saver.setActive(true);
  const auto nextHome = shownAfter(4, "org/gnome/desktop/background", relaid);
  EXPECT_NE(nextHome, home) << host.out << host.err;

  // `lumiroll lock` while the session is unlocked switches as a lock does, and the device comes back
  // unlocked: the session's next lock switches again.
  saver.setActive(false);
  host.send("state\n");
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == 3; })) << host.out << host.err;
  Child lockCommand({program().string(), "lock", "--root", root.string()}, env);
  EXPECT_EQ(lockCommand.finish(), 0) << lockCommand.err;
  const auto byCommand = shownAfter(6, "org/gnome/desktop/background", nextHome);
  EXPECT_NE(byCommand, nextHome) << host.out << host.err;
  saver.setActive(true);
  const auto bySession = shownAfter(8, "org/gnome/desktop/background", byCommand);
  EXPECT_NE(bySession, byCommand) << host.out << host.err;
  host.send("quit\n");
  EXPECT_EQ(host.finish(), 0) << host.err;

  Child restore({program().string(), "desktop", "restore", "--root", root.string()}, env);
  EXPECT_EQ(restore.finish(), 0) << restore.err;
  EXPECT_NE(restore.out.find("restored"), std::string::npos) << restore.out;
  EXPECT_EQ(keyfileString(keyfile, "org/gnome/desktop/background", "picture-uri"), "file:///home/u/mine.jpg");
  EXPECT_EQ(keyfileString(keyfile, "org/gnome/desktop/background", "picture-uri-dark"), std::nullopt);
  EXPECT_EQ(keyfileString(keyfile, "org/gnome/desktop/screensaver", "picture-uri"), std::nullopt);
}

// A restore while the host runs: the host stops showing on the desktop first, so the user's settings
// stay put back through the locks that follow, and nothing is left for a host to overwrite.
TEST(DesktopHost, ARestoreWhileTheHostRunsStopsItShowingAndTheUsersSettingsStay) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  desktop::testing::ServiceThread services;
  desktop::testing::FakeDisplayConfig display(services, bus, {640, 400}, {640, 400});
  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path keyfile = dir / "config" / "glib-2.0" / "settings" / "keyfile";
  ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 3}}));
  fs::create_directories(keyfile.parent_path());
  std::ofstream(keyfile) << "[org/gnome/desktop/background]\npicture-uri='file:///home/u/mine.jpg'\n";
  const std::vector<std::string> env = keyfileDesktopEnvironment(bus.address(), dir.path());
  const auto background = [&] { return keyfileString(keyfile, "org/gnome/desktop/background", "picture-uri"); };

  Child host({program().string(), "springboard", "--root", root.string(), "--desktop", "gnome", "--seed", "1"}, env);
  host.send("set albumNameHomescreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\nstate\n");
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == 1; })) << host.out << host.err;
  // Its unlocked session unlocks the device once heard, so the first lock switches.
  desktop::testing::FakeScreenSaver saver(services, bus, "org.gnome.ScreenSaver");
  ASSERT_TRUE(host.readUntil([&] { return host.err.find("session locks come from org.gnome.ScreenSaver") != std::string::npos; }))
      << host.err;
  host.send("state\n");
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == 2; })) << host.out << host.err;
  saver.setActive(true);
  ASSERT_TRUE(host.readUntil([&] { return background() != "file:///home/u/mine.jpg"; })) << host.out << host.err;

  Child restore({program().string(), "desktop", "restore", "--root", root.string()}, env);
  EXPECT_EQ(restore.finish(), 0) << restore.out << restore.err;
  EXPECT_NE(restore.out.find("no longer shows wallpapers on the desktop"), std::string::npos) << restore.out;
  EXPECT_EQ(background(), "file:///home/u/mine.jpg");
  EXPECT_FALSE(fs::exists(desktop::originalSettingsFile(root)));

  // The host goes on switching the device's files, and leaves the desktop as the user has it.
  saver.setActive(false);
  saver.setActive(true);
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"wallpaper\"") == 2; })) << host.out << host.err;
  host.send("quit\n");
  EXPECT_EQ(host.finish(), 0) << host.err;
  EXPECT_NE(host.err.find("no longer shown on the desktop"), std::string::npos) << host.err;
  EXPECT_EQ(background(), "file:///home/u/mine.jpg");
  EXPECT_FALSE(fs::exists(desktop::originalSettingsFile(root)));
}

// A restarted host goes on where the last one left off, in the device folder: the photo after the
// one shown last, found by its file name when the album changed; a photo that is gone starts over.
TEST(DesktopHost, ARestartedHostGoesOnWhereTheLastLeftOff) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  desktop::testing::ServiceThread services;
  desktop::testing::FakeDisplayConfig display(services, bus, {640, 400}, {640, 400});
  desktop::testing::FakeScreenSaver saver(services, bus, "org.gnome.ScreenSaver");
  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path album = root / "var/mobile/Media/Albums/Travel";
  ASSERT_FALSE(demo::writeSampleAlbums(album.parent_path(), {{"Travel", 5}}));
  const std::vector<std::string> env = keyfileDesktopEnvironment(bus.address(), dir.path());

  // One host's life: `locks` session locks after `setup`; the photos each lock showed on the device's
  // lock and home screens ("index asset" of their wallpaper events).
  auto run = [&](const std::string& setup, int locks) {
    Child host({program().string(), "springboard", "--root", root.string(), "--desktop", "gnome", "--seed", "1"}, env);
    host.send(setup + "state\n");
    EXPECT_TRUE(host.readUntil([&] {
      return host.count("\"event\":\"state\"") == 1 &&
             host.err.find("session locks come from org.gnome.ScreenSaver") != std::string::npos;
    })) << host.out << host.err;
    for (int i = 1; i <= locks; ++i) {
      saver.setActive(true);
      EXPECT_TRUE(host.readUntil([&] { return host.count("\"event\":\"wallpaper\"") == std::size_t(2 * i); }))
          << host.out << host.err;
      saver.setActive(false);
      host.send("state\n");
      EXPECT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == std::size_t(i + 1); }))
          << host.out << host.err;
    }
    host.send("quit\n");
    EXPECT_EQ(host.finish(), 0) << host.err;
    std::vector<std::string> shown;
    std::istringstream lines(host.out);
    for (std::string line; std::getline(lines, line);) {
      const auto event = nlohmann::json::parse(line, nullptr, false);
      if (event.is_object() && event.value("event", "") == "wallpaper") {
        shown.push_back(std::to_string(event.value("index", -1)) + " " + event.value("asset", ""));
      }
    }
    return shown;
  };

  EXPECT_EQ(run("set albumNameLockscreenLumiroll string Travel\nset albumNameHomescreenLumiroll string Travel\n"
                "post com.dervaki.lumiroll/reloadLumirollSettings\n",
                2),
            (std::vector<std::string>{"0 IMG_0001.jpg", "0 IMG_0001.jpg", "1 IMG_0002.jpg", "1 IMG_0002.jpg"}));
  // Kept in the device folder, not the user's preferences file.
  EXPECT_TRUE(fs::exists(desktop::screenPlacesFile(root)));
  EXPECT_EQ(run("", 1), (std::vector<std::string>{"2 IMG_0003.jpg", "2 IMG_0003.jpg"}));

  // The album lost its first photo: the next one is found by its name, one place earlier.
  fs::remove(album / "IMG_0001.jpg");
  EXPECT_EQ(run("", 1), (std::vector<std::string>{"2 IMG_0004.jpg", "2 IMG_0004.jpg"}));
  // The next photo itself is gone: the screens start over at the album's first.
  fs::remove(album / "IMG_0005.jpg");
  EXPECT_EQ(run("", 1), (std::vector<std::string>{"0 IMG_0002.jpg", "0 IMG_0002.jpg"}));
}

// Under shuffle the desktop host deals from a deck: on two monitors every photo once before any comes
// again, never one photo on both, the deck going on across a restart, and at its end neither monitor
// shows again the photo it just showed.
TEST(DesktopHost, AShuffledAlbumIsDealtFromADeckKeptAcrossRestarts) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  desktop::testing::ServiceThread services;
  desktop::testing::FakeDisplayConfig display(services, bus, {640, 400}, {640, 400});
  desktop::testing::FakeScreenSaver saver(services, bus, "org.gnome.ScreenSaver");
  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path album = root / "var/mobile/Media/Albums/Travel";
  fs::create_directories(album);
  // All landscape, as the monitors are: each fits either.
  constexpr int kPhotos = 6;
  for (int i = 1; i <= kPhotos; ++i) {
    ASSERT_TRUE(imaging::writeJpeg(*imaging::patternImage({800, 500}, i), album / ("IMG_000" + std::to_string(i) + ".jpg")));
  }
  const std::vector<std::string> env = keyfileDesktopEnvironment(bus.address(), dir.path());

  // One host's life: each step a session lock ('L') or an Activator switch of Lumiroll mode while
  // unlocked ('A'), each switching the home screen; after each the photos the monitors show (the
  // primary's first, from the wallpaper event; the other's from the kept picks).
  std::vector<std::pair<std::string, std::string>> shown;
  auto run = [&](const std::string& setup, const std::string& steps) {
    Child host({program().string(), "springboard", "--root", root.string(), "--desktop", "gnome"}, env);
    host.send(setup + "state\n");
    EXPECT_TRUE(host.readUntil([&] {
      return host.count("\"event\":\"state\"") == 1 &&
             host.err.find("session locks come from org.gnome.ScreenSaver") != std::string::npos;
    })) << host.out << host.err;
    for (int i = 1; i <= int(steps.size()); ++i) {
      const bool lock = steps[i - 1] == 'L';
      if (lock) saver.setActive(true);
      if (!lock) host.send("activator com.dervaki.lumirollevent.switchhomescreenwallpaper\n");
      EXPECT_TRUE(host.readUntil([&] { return host.count("\"event\":\"wallpaper\"") == std::size_t(i); }))
          << host.out << host.err;
      if (lock) saver.setActive(false);
      host.send("state\n");
      EXPECT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == std::size_t(i + 1); }))
          << host.out << host.err;
      std::string primary;
      std::istringstream lines(host.out);
      for (std::string line; std::getline(lines, line);) {
        const auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "wallpaper") primary = event.value("asset", "");
      }
      std::ifstream picksFile(desktop::monitorPicksFile(root));
      const auto picks = nlohmann::json::parse(picksFile, nullptr, false);
      std::vector<std::string> names;
      if (picks.is_object() && picks.contains("monitors")) {
        for (const auto& [id, photo] : picks["monitors"].items()) {
          names.push_back(fs::path(photo.get<std::string>()).filename().string());
        }
      }
      EXPECT_EQ(names.size(), 2u) << picks;
      const std::string other = names.size() != 2 ? "" : names[0] == primary ? names[1] : names[0];
      shown.emplace_back(primary, other);
    }
    host.send("quit\n");
    EXPECT_EQ(host.finish(), 0) << host.err;
  };

  run("set albumNameHomescreenLumiroll string Travel\nset wallpaperModeLumiroll int 1\n"
      "set shuffleLumiroll bool true\npost com.dervaki.lumiroll/reloadLumirollSettings\n",
      "LL");
  EXPECT_TRUE(fs::exists(desktop::shuffleDecksFile(root)));
  // Tempovue does not shuffle: the switch while unlocked is still Lumiroll mode's, dealt from its deck.
  run("set shuffleTempovue bool false\n", "LLAL");
  ASSERT_EQ(shown.size(), 6u);
  std::set<std::string> deck, second;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& [primary, other] = shown[i];
    EXPECT_FALSE(primary.empty()) << i;
    EXPECT_NE(primary, other) << "one photo on both monitors at lock " << i + 1;
    if (i > 0) {
      EXPECT_NE(primary, shown[i - 1].first) << "the primary showed it twice in a row at lock " << i + 1;
      EXPECT_NE(other, shown[i - 1].second) << "the other monitor showed it twice in a row at lock " << i + 1;
    }
    (i < 3 ? deck : second).insert({primary, other});
  }
  // Each deck: three switches on two monitors show the six photos once each, the first across the
  // restart, the second through the switch while unlocked.
  const auto seen = [&] {
    std::string text;
    for (const auto& [primary, other] : shown) text += " " + primary + "+" + other;
    return text;
  };
  EXPECT_EQ(deck.size(), std::size_t(kPhotos)) << seen();
  EXPECT_EQ(second.size(), std::size_t(kPhotos)) << seen();
}

// A process of the user's that owns the root's name but does not stop showing (an older host, one
// that is stuck): the restore names it, says how to stop it, and keeps every saved value.
TEST(DesktopRestore, AHostThatDoesNotStopIsNamedAndNothingIsRestored) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path saved = desktop::originalSettingsFile(root);
  fs::create_directories(saved.parent_path());
  const std::string values =
      R"({"values":[{"store":"gsettings","where":"org.gnome.desktop.background","key":"picture-uri","value":"'file:///home/u/mine.jpg'"}]})";
  std::ofstream(saved) << values;
  GDBusConnection* owner = g_dbus_connection_new_for_address_sync(
      bus.address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  const std::string name = control::busNameForRoot(foundation::canonicalDeviceRoot(root));
  GVariant* reply = g_dbus_connection_call_sync(owner, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_TRUE(reply);
  g_variant_unref(reply);

  Child restore({program().string(), "desktop", "restore", "--root", root.string()},
                {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "GSETTINGS_BACKEND=memory", "HOME=" + dir.path().string()});
  EXPECT_EQ(restore.finish(), 1) << restore.out << restore.err;
  EXPECT_NE(restore.err.find("did not stop showing wallpapers on the desktop"), std::string::npos) << restore.err;
  EXPECT_NE(restore.err.find("kill " + std::to_string(::getpid())), std::string::npos) << restore.err;
  EXPECT_EQ(restore.out.find("restored"), std::string::npos) << restore.out;
  std::ifstream kept(saved);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), values);
  g_object_unref(owner);
}

// dconf that cannot work writes its own lines at every write it cannot make: kept out of standard
// error (the service's log), where the host says once what did not hold.
TEST(DesktopHost, DconfsOwnWarningsStayOutOfStandardError) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 2}}));
  std::ofstream(dir / "not-a-folder") << "dconf cannot make its folder here";
  Child host({program().string(), "springboard", "--root", root.string(), "--desktop", "gnome"},
             {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
              "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-system-bus").string(), "GSETTINGS_BACKEND=dconf",
              "XDG_RUNTIME_DIR=" + (dir / "not-a-folder").string(), "HOME=" + dir.path().string(),
              "XDG_CONFIG_HOME=" + (dir / "config").string(), "PATH=/usr/bin:/bin"});
  host.send("set albumNameHomescreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\n"
            "unlock\nlock\n");
  ASSERT_TRUE(host.readUntil([&] { return host.err.find("is not shown on the GNOME desktop") != std::string::npos; }))
      << host.err;
  host.send("quit\n");
  EXPECT_EQ(host.finish(), 0) << host.err;
  EXPECT_EQ(host.err.find("dconf"), std::string::npos) << host.err;
}

// From ssh, a TTY or sudo there is no session bus for dconf, or GSettings has only its memory: a
// restore that cannot reach the desktop says why, fails, and keeps the saved values for another try.
TEST(DesktopRestore, ARestoreThatCannotReachTheDesktopKeepsTheSavedValues) {
  // The saved file is written by hand, so no host has to run first. Each backend then fails in its
  // own way, and both must end with status 1, a reason and the file still there.
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path saved = desktop::originalSettingsFile(root);
  fs::create_directories(saved.parent_path());
  // The value is GVariant text inside JSON, which is why the address has single quotes within the
  // double ones.
  const std::string values =
      R"({"values":[{"store":"gsettings","where":"org.gnome.desktop.background","key":"picture-uri","value":"'file:///home/u/mine.jpg'"}]})";
  std::ofstream(saved) << values;
  // The memory backend forgets its values when the process ends, so writing to it would restore
  // nothing. The dconf backend does store them, but needs a session bus, and the address given
  // below leads to none.
  const struct {
    const char* backend;
    const char* reason;
  } cases[] = {{"memory", "no dconf"}, {"dconf", "no session bus"}};
  for (const auto& c : cases) {
    Child restore({program().string(), "desktop", "restore", "--root", root.string()},
                  {std::string("GSETTINGS_BACKEND=") + c.backend,
                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(), "HOME=" + dir.path().string(),
                   "XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_RUNTIME_DIR=" + dir.path().string()});
    EXPECT_EQ(restore.finish(), 1) << c.backend << ": " << restore.out << restore.err;
    EXPECT_NE(restore.err.find(c.reason), std::string::npos) << c.backend << ": " << restore.err;
    // The count of 0 takes the plural "settings", and the one saved value is the one reported as
    // kept.
    EXPECT_NE(restore.out.find("restored 0 desktop settings; 1 could not be"), std::string::npos) << restore.out;
    // Losing this file would lose the user's original picture, so a failed restore must not remove
    // it.
    EXPECT_TRUE(fs::exists(saved)) << c.backend;
    // A second run must still find work to do. Only its output is looked at, as its success
    // depends on the desktop it can reach.
    Child again({program().string(), "desktop", "restore", "--root", root.string()},
                {std::string("GSETTINGS_BACKEND=") + c.backend, "HOME=" + dir.path().string()});
    again.finish();
    EXPECT_EQ(again.out.find("nothing to restore"), std::string::npos) << again.out;
  }
}

TEST(DesktopHost, OnPlasmaTheShellsScriptAndTheScreenLockerNameTheNewFiles) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  desktop::testing::ServiceThread services;
  desktop::testing::FakeScreenSaver saver(services, bus, "org.freedesktop.ScreenSaver");
  desktop::testing::FakePlasmaShell shell(services, bus);
  desktop::GRef<GDBusConnection> client = desktop::testing::connect(bus);
  shell.setDesktops(R"([{"id":"1","screen":0,"x":0,"y":0,"width":320,"height":200,"plugin":"org.kde.image",)"
                    R"("image":"file:///home/u/mine.jpg","preview":"","fillMode":""}])");

  test_support::TemporaryFolder dir;
  const fs::path root = dir / "device";
  const fs::path locker = dir / "config" / "kscreenlockerrc";
  ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 2}}));
  const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                     "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-system-bus").string(),
                                     "XDG_CURRENT_DESKTOP=KDE", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                     "HOME=" + dir.path().string()};
  Child host({program().string(), "springboard", "--root", root.string(), "--desktop", "auto"}, env);
  host.send("set albumNameLockscreenLumiroll string Travel\nset albumNameHomescreenLumiroll string Travel\n"
            "post com.dervaki.lumiroll/reloadLumirollSettings\nunlock\nstate\n");
  ASSERT_TRUE(host.readUntil([&] { return host.count("\"event\":\"state\"") == 1; })) << host.out << host.err;
  saver.setActive(true);
  const std::string homePrefix = "file://" + (root / "desktop" / "wallpapers" / "home-").string();
  std::string uri;
  ASSERT_TRUE(host.readUntil([&] {
    std::ifstream in(locker);
    auto printed = desktop::evaluatePlasmaScript(client.get(), desktop::plasmaReadScript(), nullptr);
    const auto desktops = nlohmann::json::parse(printed.value_or("[]"), nullptr, false);
    if (desktops.is_array() && !desktops.empty()) uri = desktops[0].value("image", "");
    return host.count("\"event\":\"wallpaper\"") == 2 && uri.rfind(homePrefix, 0) == 0 && in.good() &&
           host.err.find("shown on the KDE Plasma desktop") != std::string::npos;
  })) << host.out << host.err;
  EXPECT_NE(host.err.find("the screen is the monitor's, 320x200"), std::string::npos) << host.err;
  host.send("quit\n");
  EXPECT_EQ(host.finish(), 0) << host.err;

  const imaging::DecodeResult shown = imaging::decodeFile(fileFromUri(uri));
  ASSERT_TRUE(shown.image) << uri;
  EXPECT_EQ(shown.image->size(), (imaging::Size{320, 200}));
  std::ifstream in(locker);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Greeter][Wallpaper][org.kde.image][General]\nImage=file://" +
                      (root / "desktop" / "wallpapers" / "lock-").string()),
            std::string::npos)
      << text;
}

// No session bus (ssh, a TTY, sudo): Plasma's shell cannot be reached, nor can dconf write GNOME's
// settings; GSettings without dconf keeps nothing. None is taken for a desktop that shows anything.
TEST(DesktopHost, AnUnreachableDesktopLeavesTheFilesOnly) {
  // Each case asks for a desktop by name and must still get a working host: exit status 0, the
  // reason logged, the device's file written and nothing claimed as shown.
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  const struct {
    const char* desktop;
    const char* backend;
    const char* said;
  } cases[] = {{"kde", "dconf", "the KDE Plasma desktop is not reachable (there is no session bus)"},
               {"gnome", "dconf", "the GNOME desktop is not reachable (there is no session bus for dconf"},
               {"gnome", "memory", "the GNOME desktop is not reachable (GSettings has no storage here (no dconf)"}};
  for (const auto& c : cases) {
    test_support::TemporaryFolder dir;
    const fs::path root = dir / "device";
    ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 2}}));
    const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                                       std::string("GSETTINGS_BACKEND=") + c.backend, "HOME=" + dir.path().string(),
                                       "XDG_CONFIG_HOME=" + (dir / "config").string()};
    Child host({program().string(), "springboard", "--root", root.string(), "--desktop", c.desktop, "--seed", "1"}, env);
    // Only the lock screen has an album, so the unlock and lock give exactly one wallpaper event.
    // The commands are sent in one go and end with quit, so finish() is all the waiting needed.
    host.send("set albumNameLockscreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\n"
              "unlock\nlock\nquit\n");
    EXPECT_EQ(host.finish(), 0) << host.err;
    EXPECT_NE(host.err.find(c.said), std::string::npos) << c.desktop << " " << c.backend << ": " << host.err;
    EXPECT_EQ(host.err.find("shown on the"), std::string::npos) << host.err;
    EXPECT_EQ(host.count("\"event\":\"wallpaper\""), 1u) << host.out;
    // The store's own file is written as usual, while the folder for desktop copies is not even
    // made.
    EXPECT_TRUE(fs::exists(root / "var/mobile/Library/SpringBoard/LockBackground.jpg"));
    EXPECT_FALSE(fs::exists(root / "desktop"));
  }
}

TEST(DesktopHost, OnADesktopTheHostOutlivesItsInputUntilTheSessionEnds) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first: " << program();
  test_support::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no private bus";
  test_support::TemporaryFolder dir;
  const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "GSETTINGS_BACKEND=keyfile",
                                     "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-system-bus").string(),
                                     "XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.path().string()};
  Child host({program().string(), "springboard", "--root", (dir / "device").string(), "--create-root", "--desktop", "gnome"}, env);
  ASSERT_TRUE(host.readUntil([&] { return host.err.find("locks only on command") != std::string::npos; }))
      << host.err;
  host.closeInput();
  host.readUntil([] { return false; }, 300ms);
  EXPECT_TRUE(host.running()) << host.err;
  host.signal(SIGTERM);
  EXPECT_EQ(host.finish(), 0) << host.err;
}

TEST(DesktopHost, DesktopChoiceAndTheUsersDefaults) {
  const struct {
    std::vector<std::string> args;
    desktop::DesktopChoice choice;
    bool userRoot;
  } cases[] = {
      {{"--root", "r", "--create-root"}, desktop::DesktopChoice::Files, false},
      {{"--root", "r", "--create-root", "--desktop", "gnome"}, desktop::DesktopChoice::Gnome, false},
      {{}, desktop::DesktopChoice::Auto, true},
      {{"--desktop", "files"}, desktop::DesktopChoice::Files, true},
      {{"--desktop", "cinnamon"}, desktop::DesktopChoice::Cinnamon, true},
      {{"--desktop", "mate"}, desktop::DesktopChoice::Mate, true},
  };
  for (const auto& c : cases) {
    home_screen::HomeScreenHostOptions options;
    DesktopHostOptions desktop;
    CommandLine line{"springboard", "", home_screen::homeScreenOptions(options)};
    addDesktopOptions(line, desktop);
    const ParsedArgs parsed = parseArgs(line, c.args);
    ASSERT_EQ(parsed.error, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(applyUserDefaults(options, desktop), c.choice) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options.root == desktop::defaultDeviceRoot(), c.userRoot) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options.photos == desktop::defaultPhotosFolder(), c.userRoot) << ::testing::PrintToString(c.args);
  }
  home_screen::HomeScreenHostOptions options;
  DesktopHostOptions desktop;
  CommandLine line{"springboard", "", home_screen::homeScreenOptions(options)};
  addDesktopOptions(line, desktop);
  EXPECT_EQ(parseArgs(line, {"--desktop", "windows"}).error,
            "--desktop takes auto, gnome, kde, cinnamon, mate, xfce, lxqt, sway, budgie or files, not 'windows'");
}

// The first case is a line as a host prints it, with an extra field that has to be ignored.
TEST(DesktopSettings, OnlyTheHostsListeningEventOpensTheBrowser) {
  EXPECT_EQ(listeningUrl(R"({"t":"2026-01-05T08:00:00","event":"listening","url":"http://127.0.0.1:7420/"})"),
            "http://127.0.0.1:7420/");
  // The event is the right one but the scheme is not http, so the address must not reach the
  // browser.
  EXPECT_EQ(listeningUrl(R"({"event":"listening","url":"file:///etc/passwd"})"), std::nullopt);
  // A web address in another event is only text that was logged, not a place where the host
  // listens.
  EXPECT_EQ(listeningUrl(R"({"event":"log","url":"http://127.0.0.1:7420/"})"), std::nullopt);
  EXPECT_EQ(listeningUrl("not json"), std::nullopt);
}

// Compares the whole argument list, since the order and --now decide what systemctl does: --now
// also starts or stops the unit at once.
TEST(ServiceCommand, SystemctlWithFixedArguments) {
  EXPECT_EQ(serviceCommand("enable"),
            (std::vector<std::string>{"systemctl", "--user", "enable", "--now", "lumiroll.service"}));
  EXPECT_EQ(serviceCommand("disable"),
            (std::vector<std::string>{"systemctl", "--user", "disable", "--now", "lumiroll.service"}));
  // The action sits at index 3 here, as --no-pager comes before it.
  EXPECT_EQ(serviceCommand("status")[3], "status");
  // An action must match as a whole word; one with more text after it gives an empty command,
  // which serviceMain refuses.
  EXPECT_TRUE(serviceCommand("enable; rm -rf ~").empty());
}

}  // namespace
}  // namespace hosts::desktop_host
