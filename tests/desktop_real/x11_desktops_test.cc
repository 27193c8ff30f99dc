// Lumiroll against Debian 12's X11 desktops, each on Xorg's dummy driver with two monitors (1920x1080
// and 1280x720 to its right) and its own background program and locker: Cinnamon (cinnamon-session,
// its screensaver), MATE (caja drawing the desktop under marco, mate-screensaver). As a person's run
// goes: the host starts, the locker's own command locks (the first lock switches), the desktop's
// keys name a copy spanning both monitors, a screenshot shows that copy in the middle of each, a
// later lock switches again, the locker restarts and is heard again, the user restores their own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "platform/imaging/decode.h"
#include "real_host.h"
#include "shell_session.h"

namespace desktop_real {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct X11Desktop {
  const char* option;  // --desktop
  const char* title;   // as the log names it
  const char* currentDesktop;
  std::vector<std::vector<std::string>> programs;
  const char* upName;  // owned on the session bus once the desktop is up
  std::vector<std::string> locker;
  const char* lockerName;
  const char* lockerPath;
  std::vector<std::string> lockCommand;
  // None where only a password unlocks (then the locker is restarted, which leaves it unlocked).
  std::vector<std::string> unlockCommand;
  // The background's key, a URI or a path.
  const char* schema;
  const char* key;
  bool uri;
  // The lock screen's key; none where the lock screen shows no picture of Lumiroll's (then the log
  // says `noLockPicture`).
  const char* lockSchema;
  const char* lockKey;
  const char* noLockPicture;
};

void PrintTo(const X11Desktop& d, std::ostream* os) { *os << d.title; }

class X11DesktopReal : public ::testing::TestWithParam<X11Desktop> {};

const std::vector<imaging::Size> kMonitors{{1920, 1080}, {1280, 720}};
const imaging::Size kSpan{3200, 1080};

TEST_P(X11DesktopReal, FirstLockSwitchesBothMonitorsShowTheirPartAndRestoreGivesTheUsersBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  const X11Desktop& d = GetParam();
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  ASSERT_TRUE(shell.startX11(kMonitors)) << shell.error();
  ASSERT_TRUE(shell.startX11Desktop(d.currentDesktop, d.programs, [&] { return shell.owned(d.upName); }))
      << shell.error();
  ASSERT_TRUE(shell.startLocker(d.locker, d.lockerName, d.lockerPath, d.lockerName)) << shell.error();
  // The desktop may lay the outputs out its own way as it starts: the test's layout again.
  ASSERT_TRUE(shell.layOutMonitors()) << shell.error();
  // The user's own picture, a file that is there (a desktop may drop a missing one).
  const fs::path mineFile = shell.home() / "mine.png";
  ASSERT_TRUE(shell.run({"convert", "-size", "64x64", "xc:navy", mineFile.string()})) << shell.error();
  const std::string mine = d.uri ? "file://" + mineFile.string() : mineFile.string();
  ASSERT_TRUE(shell.run({"gsettings", "set", d.schema, d.key, mine})) << shell.error();
  const auto optionsBefore = shell.gsetting(d.schema, "picture-options");
  const auto lockBefore = d.lockSchema ? shell.gsetting(d.lockSchema, d.lockKey) : std::nullopt;

  Host host(shell, d.option);
  ASSERT_TRUE(host.waitSaid(std::string("session locks come from ") + d.lockerName)) << host.child().err;
  EXPECT_TRUE(host.said("the screen is the monitor's, 1920x1080")) << host.child().err;

  const auto background = [&] { return shell.gsetting(d.schema, d.key).value_or(""); };
  const auto path = [&](const std::string& value) { return d.uri ? fileFromUri(value) : value; };
  const std::string homePrefix = (host.root() / "desktop/wallpapers/home-").string();
  ASSERT_TRUE(shell.run(d.lockCommand)) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid(std::string("wallpapers are shown on the ") + d.title + " desktop")) << host.child().err;
  const std::string first = background();
  ASSERT_EQ(path(first).rfind(homePrefix, 0), 0u) << first;
  EXPECT_EQ(shell.gsetting(d.schema, "picture-options"), "spanned");
  EXPECT_EQ(sizeOf(path(first)), kSpan);
  if (d.lockSchema) {
    const std::string lockPrefix = (host.root() / "desktop/wallpapers/lock-").string();
    std::string lock;
    EXPECT_TRUE(shell.waitFor([&] {
      lock = shell.gsetting(d.lockSchema, d.lockKey).value_or("");
      return lock.rfind(lockPrefix, 0) == 0;
    }, 20s)) << lock;
    EXPECT_EQ(sizeOf(lock), kMonitors.front());
  } else {
    EXPECT_TRUE(host.waitSaid(d.noLockPicture)) << host.child().err;
  }

  // Kept for a person to look at: what the locker shows.
  EXPECT_TRUE(shell.screenshot(std::string(d.option) + "-locked")) << shell.error();

  // Unlocked, each monitor's middle shows its part of the copy.
  std::size_t heard = 1;
  if (d.unlockCommand.empty()) {
    ASSERT_TRUE(shell.restartLocker()) << shell.error();
    ASSERT_TRUE(host.waitSaid(std::string("session locks come from ") + d.lockerName, ++heard)) << host.child().err;
  } else {
    ASSERT_TRUE(shell.run(d.unlockCommand)) << shell.error();
  }
  ASSERT_TRUE(shell.waitFor([&] {
    desktop::VariantRef active(shell.call(d.lockerName, d.lockerPath, d.lockerName, "GetActive", nullptr));
    gboolean on = TRUE;
    if (active) g_variant_get(active.get(), "(b)", &on);
    return !on;
  })) << "the locker stays active";
  const imaging::DecodeResult copy = imaging::decodeFile(path(first));
  ASSERT_TRUE(copy.image);
  bool matched = false;
  std::string seen;
  for (int attempt = 0; attempt < 20 && !matched; ++attempt) {
    auto shot = shell.screenshot(std::string(d.option) + "-unlocked");
    ASSERT_TRUE(shot) << shell.error();
    const imaging::DecodeResult screen = imaging::decodeFile(*shot);
    ASSERT_TRUE(screen.image) << screen.error;
    ASSERT_EQ(screen.image->size(), kSpan);
    matched = true;
    seen.clear();
    int x = 0;
    for (const auto& m : kMonitors) {
      const int left = x + m.width / 4, top = m.height / 4;
      const double want = meanLevel(*copy.image, left, top, m.width / 2, m.height / 2);
      const double got = meanLevel(*screen.image, left, top, m.width / 2, m.height / 2);
      seen += std::to_string(got) + " for " + std::to_string(want) + "; ";
      matched = matched && std::abs(want - got) < 12;
      x += m.width;
    }
    if (!matched) std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(matched) << seen << " screenshot in " << shell.home();

  // A later lock switches again.
  ASSERT_TRUE(shell.run(d.lockCommand)) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(4)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return background() != first; }));
  const std::string second = background();

  // The locker restarts (a locked one comes back unlocked): it is heard again and its lock switches.
  ASSERT_TRUE(shell.restartLocker()) << shell.error();
  ASSERT_TRUE(host.waitSaid(std::string("session locks come from ") + d.lockerName, ++heard)) << host.child().err;
  ASSERT_TRUE(shell.run(d.lockCommand)) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(6)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return background() != second; }));
  EXPECT_EQ(host.quit(), 0) << host.child().err;

  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
  EXPECT_EQ(background(), mine) << said << shell.error();
  EXPECT_EQ(shell.gsetting(d.schema, "picture-options"), optionsBefore);
  if (d.lockSchema) {
    EXPECT_EQ(shell.gsetting(d.lockSchema, d.lockKey), lockBefore);
  }
  EXPECT_FALSE(fs::exists(host.root() / "desktop/original-settings.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, X11DesktopReal,
    ::testing::Values(
        X11Desktop{"cinnamon", "Cinnamon", "X-Cinnamon", {{"cinnamon-session", "--session", "cinnamon"}},
                   "org.Cinnamon", {"cinnamon-screensaver"}, "org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver",
                   {"cinnamon-screensaver-command", "--lock"},
                   {}, "org.cinnamon.desktop.background", "picture-uri", true,
                   nullptr, nullptr, "Cinnamon's screensaver draws its lock screen from the desktop background"},
        X11Desktop{"mate", "MATE", "MATE", {{"marco"}, {"caja", "-n", "--force-desktop"}}, "org.mate.Caja",
                   {"mate-screensaver"}, "org.mate.ScreenSaver", "/org/mate/ScreenSaver",
                   {"mate-screensaver-command", "--lock"},
                   {"mate-screensaver-command", "--unlock"}, "org.mate.background", "picture-filename", false,
                   "org.mate.screensaver", "picture-filename", nullptr}),
    [](const ::testing::TestParamInfo<X11Desktop>& info) { return std::string(info.param.option); });

}  // namespace
}  // namespace desktop_real
