// Plasma's screens followed, against a fake shell: a screen turned (or the primary turned) has its
// copy made again at its new size without a lock, and a layout that stays the same makes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "desktop/kde/kde_wallpaper.h"
#include "desktop/session/desktop_wallpapers.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "testing/desktop/fake_services.h"
#include "testing/temporary_folder.h"

namespace desktop {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds the fake shell's answer for two screens side by side. The second one's x is the first
// one's width, so turning the first from 320x200 to 200x320 also moves the second from x 320 to x
// 200.
std::string screens(imaging::Size first, imaging::Size second, const std::string& firstImage,
                    const std::string& secondImage) {
  nlohmann::json desktops = nlohmann::json::array();
  desktops.push_back({{"id", "1"}, {"screen", 0}, {"x", 0}, {"y", 0}, {"width", first.width},
                      {"height", first.height}, {"plugin", "org.kde.image"}, {"image", firstImage}});
  desktops.push_back({{"id", "2"}, {"screen", 1}, {"x", first.width}, {"y", 0}, {"width", second.width},
                      {"height", second.height}, {"plugin", "org.kde.image"}, {"image", secondImage}});
  return desktops.dump();
}

// The test thread iterates `context_` itself, so what the wallpapers under test do on that context
// happens only inside runUntil.
class PlasmaScreensTest : public ::testing::Test {
 protected:
  PlasmaScreensTest() : client_(testing::connect(bus_)), context_(g_main_context_new()) {}
  ~PlasmaScreensTest() override { g_main_context_unref(context_); }

  // Runs the host's loop until `done`, or for `limit`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // Serves both ways of waiting: a change that is expected ends the wait as soon as it is seen,
    // while one that must not come has the whole limit to show itself.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // FALSE keeps an iteration from blocking when nothing is ready, so the limit is still looked
      // at.
      while (g_main_context_iteration(context_, FALSE)) {
      }
      if (done()) return true;
      g_usleep(10000);
    }
    // One last look, for a change that landed during the final sleep.
    return done();
  }
  // Counts, since the shell began, the scripts that carry a list of pictures. Scripts without that
  // list, such as those that only ask for the screens, are left out, so callers compare the count
  // with an earlier one.
  std::size_t showScripts() const {
    std::size_t n = 0;
    for (const auto& s : shell_.scripts()) n += s.find("var images = ") != std::string::npos;
    return n;
  }
  nlohmann::json desktops() {
    // A call that fails reads as an empty list, so a wait goes on rather than stopping the test.
    auto printed = evaluatePlasmaScript(client_.get(), plasmaReadScript(), nullptr);
    return nlohmann::json::parse(printed.value_or("[]"), nullptr, false);
  }
  std::string image(int screen) {
    for (const auto& d : desktops()) {
      // The default of -1 keeps an entry without a screen number from matching a real screen.
      if (d.value("screen", -1) == screen) return d.value("image", "");
    }
    return "";
  }
  // Decodes the file the URI names, so the size is that of the pixels written. A URI that names no
  // readable picture gives an empty size, which a waiting test takes as not there yet.
  static imaging::Size sizeOf(const std::string& uri) {
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    const imaging::DecodeResult decoded = imaging::decodeFile(path ? path : "");
    g_free(path);
    return decoded.image ? decoded.image->size() : imaging::Size{};
  }
  std::string lockImage() const {
    std::ifstream in(dir_ / "kscreenlockerrc");
    std::string line, found;
    while (std::getline(in, line)) {
      // The last Image= line wins, whatever group it stands in; 6 is the length of "Image=".
      if (line.rfind("Image=", 0) == 0) found = line.substr(6);
    }
    return found;
  }

  // The order matters: the shell is built on the bus and the service thread, and the members go in
  // reverse, the client's connection before them.
  test_support::TemporaryFolder dir_;
  test_support::PrivateBus bus_;
  testing::ServiceThread services_;
  testing::FakePlasmaShell shell_{services_, bus_};
  GRef<GDBusConnection> client_;
  GMainContext* context_;
  foundation::RecordingLog log_;
};

TEST_F(PlasmaScreensTest, ATurnedScreenHasItsCopyMadeAgainAtOnceAndAnUnchangedLayoutMakesNothing) {
  ASSERT_TRUE(client_) << "no private bus";
  shell_.setDesktops(screens({320, 200}, {320, 200}, "", ""));
  const fs::path photo = dir_ / "photo.jpg";
  ASSERT_TRUE(imaging::writeJpeg(*imaging::solidImage({640, 400}, 200, 40, 40), photo));
  // The lock screen's settings file lies in the test's own folder, where lockImage reads it, and
  // not in the user's.
  const DesktopPlaces places{"KDE", nullptr, dir_ / "kscreenlockerrc", {}};
  DesktopWallpapers wallpapers(DesktopChoice::Kde, dir_ / "device", client_.get(), context_, log_, places, {});
  ASSERT_EQ(wallpapers.kind(), DesktopKind::Kde) << ::testing::PrintToString(log_.lines);
  // No library is given, so both monitors show this one photo.
  wallpapers.saved(Screen::Home, photo, {});
  wallpapers.saved(Screen::Lock, photo, {});
  // Mind the names: `first` is the picture of screen 1 and `other` that of screen 0, so they are
  // handed back to the shell below as `other, first`.
  const std::string first = image(1), other = image(0), lock = lockImage();
  ASSERT_EQ(sizeOf(first), (imaging::Size{320, 200})) << ::testing::PrintToString(log_.lines);
  ASSERT_EQ(sizeOf(lock), (imaging::Size{320, 200})) << lock;

  // Nothing changes: the screens are asked, and nothing is made again.
  EXPECT_FALSE(runUntil([&] { return showScripts() > 1; }, 2500ms));
  EXPECT_EQ(lockImage(), lock);

  // The second screen turned portrait: its copy again, at its new size, the lock copy left as it was
  // (the primary did not change).
  shell_.setDesktops(screens({320, 200}, {200, 320}, other, first));
  EXPECT_TRUE(runUntil([&] { return sizeOf(image(1)) == imaging::Size{200, 320}; }, 3s))
      << image(1) << ::testing::PrintToString(log_.lines);
  EXPECT_EQ(sizeOf(image(0)), (imaging::Size{320, 200}));
  EXPECT_EQ(lockImage(), lock);
  // Counted once the new copy shows, so the wait below sees only scripts that come after it.
  const std::size_t made = showScripts();
  EXPECT_FALSE(runUntil([&] { return showScripts() > made; }, 1500ms)) << "made again for the same layout";

  // The primary turned: the lock screen's copy follows it too.
  shell_.setDesktops(screens({200, 320}, {200, 320}, image(0), image(1)));
  EXPECT_TRUE(runUntil([&] { return sizeOf(lockImage()) == imaging::Size{200, 320}; }, 3s)) << lockImage();
  // Looked at without a wait of its own: once the lock screen's copy has turned, the home copy
  // must have turned too.
  EXPECT_EQ(sizeOf(image(0)), (imaging::Size{200, 320}));
}

}  // namespace
}  // namespace desktop
