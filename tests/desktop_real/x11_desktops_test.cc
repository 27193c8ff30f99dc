// Lumiroll against Debian 12's X11 desktops, each on Xorg's dummy driver with two monitors (1920x1080
// and 1280x720 to its right) and its own background program and locker: Cinnamon (cinnamon-session,
// its screensaver), MATE (caja drawing the desktop under marco, mate-screensaver), Xfce (xfdesktop
// under xfwm4, xfconf, xscreensaver), LXQt (pcmanfm-qt's desktop, xscreensaver). As a person's run goes: the host starts, the locker's own
// command locks (the first lock switches), the desktop's settings name the copies made for the
// monitors, a screenshot shows each monitor its own photo, a monitor's new mode is followed, a later
// lock switches again, the locker
// restarts and is heard again, and the user's restore gives every setting back exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/imaging/decode.h"
#include "real_host.h"
#include "shell_session.h"

namespace desktop_real {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<imaging::Size> kMonitors{{1920, 1080}, {1280, 720}};
const imaging::Size kSpan{3200, 1080};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

struct X11Desktop {
  const char* option;  // --desktop
  const char* title;   // as the log names it
  const char* currentDesktop;
  std::vector<std::vector<std::string>> programs;
  const char* upName;  // owned on the session bus once the desktop is up
  std::vector<std::string> locker;
  const char* lockSource;  // as the log names it
  // Whether a restarted locker is a new source in the log (a bus name's new owner); xscreensaver's
  // watch outlives its daemon and hears the new one unblank.
  bool restartSaid;
  const char* lockerBusName;
  std::vector<std::string> lockCommand;
  // None where only a password unlocks (then the locker is restarted, which leaves it unlocked).
  std::vector<std::string> unlockCommand;
  // Whether the locker is up, and whether it is locked now.
  std::function<bool(ShellSession&)> lockerUp;
  std::function<bool(ShellSession&)> locked;
  // The files the desktop shows: one spanning both monitors, or one per monitor.
  bool spans;
  std::function<std::vector<std::string>(ShellSession&)> shown;
  // Sets the user's own picture before Lumiroll runs.
  std::function<bool(ShellSession&, const std::string& file)> setUsers;
  // Every setting Lumiroll may change, printed as the desktop's own tool prints them, one a line:
  // restore must give this back exactly (a value that was not set, not set again)...
  std::function<std::string(ShellSession&)> settings;
  // ...except where the desktop's program writes its own value into one it finds unset (xfdesktop
  // does, for each monitor): then each line before is there after, and the others are the program's.
  bool programFillsUnset;
  // The lock screen's picture; none where the lock screen shows none of Lumiroll's (then the log
  // says `noLockPicture`).
  std::function<std::optional<std::string>(ShellSession&)> lockPicture;
  const char* noLockPicture;
  // Whether the locker runs as an unprivileged user (xscreensaver locks for no root); then with these
  // files in its home.
  bool unprivilegedLocker = false;
  std::vector<std::pair<std::string, std::string>> lockerFiles = {};
  // What stands for a person's key press on a blank (not locked) screen; none where nothing is needed.
  std::vector<std::string> unblankCommand = {};
};

void PrintTo(const X11Desktop& d, std::ostream* os) { *os << d.title; }

// A desktop whose pictures are GSettings keys; its settings' printout is dconf's of their folders.
struct GSettingsPicture {
  const char* schema;
  const char* key;
  bool uri;
};

std::string dconfFolder(const char* schema) {
  std::string folder = "/" + std::string(schema) + "/";
  for (char& c : folder) c = c == '.' ? '/' : c;
  return folder;
}

std::function<std::vector<std::string>(ShellSession&)> gsettingsShown(GSettingsPicture p) {
  return [p](ShellSession& shell) -> std::vector<std::string> {
    const std::string value = shell.gsetting(p.schema, p.key).value_or("");
    return {p.uri ? fileFromUri(value) : value};
  };
}

std::function<bool(ShellSession&, const std::string&)> gsettingsSet(GSettingsPicture p) {
  return [p](ShellSession& shell, const std::string& file) {
    return shell.run({"gsettings", "set", p.schema, p.key, p.uri ? "file://" + file : file}).has_value();
  };
}

std::function<std::string(ShellSession&)> dconfDump(std::vector<const char*> schemas) {
  return [schemas](ShellSession& shell) {
    std::string all;
    for (const char* schema : schemas) all += shell.run({"dconf", "dump", dconfFolder(schema)}).value_or("?");
    return all;
  };
}

std::function<bool(ShellSession&)> answersGetActive(const char* name, const char* path) {
  return [name, path](ShellSession& shell) { return shell.active(name, path).has_value(); };
}

std::function<bool(ShellSession&)> activeNow(const char* name, const char* path) {
  return [name, path](ShellSession& shell) { return shell.active(name, path).value_or(true); };
}

// Xfce's per-output picture of the first workspace.
std::string xfceImage(ShellSession& shell, const std::string& output) {
  return trimmed(shell.run({"xfconf-query", "-c", "xfce4-desktop", "-p",
                            "/backdrop/screen0/monitor" + output + "/workspace0/last-image"})
                     .value_or(""));
}

std::string xfceSettings(ShellSession& shell) {
  return shell.run({"xfconf-query", "-c", "xfce4-desktop", "-lv"}).value_or("?");
}

bool xscreensaverLocked(ShellSession& shell) {
  return shell.run({"xscreensaver-command", "-time"}).value_or("").find("screen locked") != std::string::npos;
}

X11Desktop cinnamon() {
  const GSettingsPicture picture{"org.cinnamon.desktop.background", "picture-uri", true};
  return {"cinnamon", "Cinnamon", "X-Cinnamon", {{"cinnamon-session", "--session", "cinnamon"}}, "org.Cinnamon",
          {"cinnamon-screensaver"}, "org.cinnamon.ScreenSaver", true, "org.cinnamon.ScreenSaver",
          {"cinnamon-screensaver-command", "--lock"}, {},
          answersGetActive("org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"),
          activeNow("org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"), true, gsettingsShown(picture),
          gsettingsSet(picture), dconfDump({picture.schema, "org.gnome.desktop.background"}),
          false, [](ShellSession&) { return std::nullopt; },
          "Cinnamon's screensaver draws its lock screen from the desktop background"};
}

X11Desktop mate() {
  const GSettingsPicture picture{"org.mate.background", "picture-filename", false};
  return {"mate", "MATE", "MATE", {{"marco"}, {"caja", "-n", "--force-desktop"}}, "org.mate.Caja",
          {"mate-screensaver"}, "org.mate.ScreenSaver", true, "org.mate.ScreenSaver",
          {"mate-screensaver-command", "--lock"}, {"mate-screensaver-command", "--unlock"},
          answersGetActive("org.mate.ScreenSaver", "/org/mate/ScreenSaver"),
          activeNow("org.mate.ScreenSaver", "/org/mate/ScreenSaver"), true, gsettingsShown(picture),
          gsettingsSet(picture), dconfDump({picture.schema, "org.mate.screensaver", "org.gnome.desktop.background"}),
          false, [](ShellSession& shell) { return shell.gsetting("org.mate.screensaver", "picture-filename"); }, nullptr};
}

X11Desktop xfce() {
  return {"xfce", "Xfce", "XFCE", {{"xfwm4"}, {"xfdesktop"}}, "org.xfce.xfdesktop",
          {"xscreensaver", "-no-splash"}, "xscreensaver", false, nullptr,
          {"xscreensaver-command", "-lock"}, {},
          [](ShellSession& shell) { return shell.run({"xscreensaver-command", "-time"}).has_value(); },
          xscreensaverLocked, false,
          [](ShellSession& shell) { return std::vector<std::string>{xfceImage(shell, "DUMMY0"), xfceImage(shell, "DUMMY1")}; },
          [](ShellSession& shell, const std::string& file) {
            // xfdesktop writes its own values for the monitors as it starts and as they change: those
            // are the user's too, once it is done.
            std::string last;
            auto since = std::chrono::steady_clock::now();
            const bool settled = shell.waitFor([&] {
              const std::string now = xfceSettings(shell);
              if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
              }
              return !xfceImage(shell, "DUMMY0").empty() && std::chrono::steady_clock::now() - since > 1500ms;
            }, 20s);
            if (!settled) return false;
            return shell.run({"xfconf-query", "-c", "xfce4-desktop", "-n", "-t", "string", "-p",
                              "/backdrop/screen0/monitorDUMMY0/workspace0/last-image", "-s", file})
                .has_value();
          },
          xfceSettings, true, [](ShellSession&) { return std::nullopt; }, "Xfce's locker (xscreensaver or light-locker) cannot show",
          true, {{".xscreensaver", "lock: True\nlockTimeout: 0:00:00\nmode: blank\n"}},
          {"xscreensaver-command", "-deactivate"}};
}

// pcmanfm-qt's settings in LXQt's profile: the wallpaper entries Lumiroll changes, as the file has them.
fs::path pcmanfmSettings(ShellSession& shell) { return shell.home() / "config/pcmanfm-qt/lxqt/settings.conf"; }

std::string pcmanfmEntries(ShellSession& shell) {
  std::ifstream in(pcmanfmSettings(shell));
  std::string entries;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Wallpaper=", 0) == 0 || line.rfind("WallpaperMode=", 0) == 0) entries += line + "\n";
  }
  return entries;
}

X11Desktop lxqt() {
  X11Desktop d = xfce();
  d.option = "lxqt";
  d.title = "LXQt";
  d.currentDesktop = "LXQt";
  d.programs = {{"pcmanfm-qt", "--desktop", "--profile=lxqt"}};
  d.upName = "org.pcmanfm.PCManFM";
  d.spans = true;
  d.shown = [](ShellSession& shell) {
    const std::string entries = pcmanfmEntries(shell);
    const auto at = entries.find("Wallpaper=");
    if (at == std::string::npos) return std::vector<std::string>{""};
    return std::vector<std::string>{entries.substr(at + 10, entries.find('\n', at) - at - 10)};
  };
  // The user's own picture through pcmanfm-qt's command line; their file then without a mode (one
  // they never set), which restore must leave absent.
  d.setUsers = [](ShellSession& shell, const std::string& file) {
    // Qt takes the dummy driver's second output for unplugged until the layout changes once: then
    // pcmanfm-qt's desktop covers both monitors, as it does on real ones from the start.
    if (!shell.run({"xrandr", "--output", "DUMMY1", "--off"}) || !shell.layOutMonitors()) return false;
    if (!shell.run({"pcmanfm-qt", "--profile=lxqt", "--set-wallpaper", file})) return false;
    if (!shell.waitFor([&] { return pcmanfmEntries(shell).find(file) != std::string::npos; }, 5s)) return false;
    std::ifstream in(pcmanfmSettings(shell));
    std::string kept;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("WallpaperMode=", 0) != 0) kept += line + "\n";
    }
    in.close();
    std::ofstream(pcmanfmSettings(shell)) << kept;
    return true;
  };
  d.settings = pcmanfmEntries;
  d.programFillsUnset = false;
  d.noLockPicture = "LXQt's locker (xscreensaver or light-locker) cannot show";
  return d;
}

X11Desktop budgie() {
  const GSettingsPicture picture{"org.gnome.desktop.background", "picture-uri", true};
  return {"budgie", "Budgie", "Budgie:GNOME", {{"budgie-wm"}}, "org.budgie_desktop.BudgieWM",
          {"gnome-screensaver"}, "org.gnome.ScreenSaver", true, "org.gnome.ScreenSaver",
          {"gnome-screensaver-command", "--lock"}, {},
          answersGetActive("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"),
          activeNow("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"), true, gsettingsShown(picture),
          gsettingsSet(picture), dconfDump({picture.schema, "org.cinnamon.desktop.background"}), false,
          [](ShellSession&) { return std::nullopt; }, "Budgie's lock screen cannot show Lumiroll's photo"};
}

class X11DesktopReal : public ::testing::TestWithParam<X11Desktop> {};

TEST_P(X11DesktopReal, FirstLockSwitchesEachMonitorShowsItsPhotoAndRestoreGivesTheUsersBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  const X11Desktop& d = GetParam();
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  ASSERT_TRUE(shell.startX11(kMonitors)) << shell.error();
  ASSERT_TRUE(shell.startX11Desktop(d.currentDesktop, d.programs, [&] { return shell.owned(d.upName); }))
      << shell.error();
  for (const auto& [name, text] : d.lockerFiles) std::ofstream(shell.unprivilegedHome() / name) << text;
  ASSERT_TRUE(shell.startLocker(d.unprivilegedLocker ? shell.unprivileged(d.locker) : d.locker,
                                [&] { return d.lockerUp(shell); }, d.lockerBusName))
      << shell.error();
  // The desktop may lay the outputs out its own way as it starts: the test's layout again.
  ASSERT_TRUE(shell.layOutMonitors()) << shell.error();
  // The user's own picture, a file that is there (a desktop may drop a missing one).
  const fs::path mine = shell.home() / "mine.png";
  ASSERT_TRUE(shell.run({"convert", "-size", "64x64", "xc:navy", mine.string()})) << shell.error();
  ASSERT_TRUE(d.setUsers(shell, mine.string())) << shell.error();
  const std::string before = d.settings(shell);
  const std::optional<std::string> lockBefore = d.lockPicture(shell);

  // What `lumiroll desktop status` finds of this desktop, by itself ("auto").
  // (The desktop takes the layout in a moment of its own, as a person would wait for.)
  std::string status;
  shell.waitFor([&] {
    status = shell.run({program().string(), "desktop", "status"}).value_or(shell.error());
    return status.find("monitor DUMMY1") != std::string::npos;
  }, 20s);
  for (const std::string& line :
       {std::string("desktop: ") + d.title + "\n", std::string("monitor DUMMY0: 1920x1080 at 0,0 (primary)\n"),
        std::string("monitor DUMMY1: 1280x720 at 1920,0\n"), std::string("locks: from ") + d.lockSource + "\n"}) {
    EXPECT_NE(status.find(line), std::string::npos) << line << " in:\n" << status;
  }

  Host host(shell, d.option);
  ASSERT_TRUE(host.waitSaid(std::string("session locks come from ") + d.lockSource)) << host.child().err;
  EXPECT_TRUE(host.said("the screen is the monitor's, 1920x1080")) << host.child().err;

  const std::string homePrefix = (host.root() / "desktop/wallpapers/home-").string();
  // Copies on every monitor, the primary's switched from `before` (another monitor may happen on the
  // photo it showed).
  const auto showsCopies = [&](const std::vector<std::string>& before) {
    const std::vector<std::string> files = d.shown(shell);
    for (const auto& f : files) {
      if (f.rfind(homePrefix, 0) != 0) return false;
    }
    return before.empty() || files.front() != before.front();
  };
  ASSERT_TRUE(shell.run(d.lockCommand)) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid(std::string("wallpapers are shown on the ") + d.title + " desktop")) << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return showsCopies({}); }, 20s)) << ::testing::PrintToString(d.shown(shell));
  const std::vector<std::string> first = d.shown(shell);
  if (d.spans) {
    EXPECT_EQ(sizeOf(first.front()), kSpan);
  } else {
    ASSERT_EQ(first.size(), kMonitors.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(sizeOf(first[i]), kMonitors[i]) << first[i];
    EXPECT_NE(first[0], first[1]) << "each monitor its own photo";
  }
  if (lockBefore) {
    const std::string lockPrefix = (host.root() / "desktop/wallpapers/lock-").string();
    std::string lock;
    EXPECT_TRUE(shell.waitFor([&] {
      lock = d.lockPicture(shell).value_or("");
      return lock.rfind(lockPrefix, 0) == 0;
    }, 20s)) << lock;
    EXPECT_EQ(sizeOf(lock), kMonitors.front());
  } else {
    EXPECT_TRUE(host.waitSaid(d.noLockPicture)) << host.child().err;
  }
  // Kept for a person to look at: what the locker shows.
  EXPECT_TRUE(shell.screenshot(std::string(d.option) + "-locked")) << shell.error();

  std::size_t heard = 1;
  const auto restartLocker = [&] {
    ASSERT_TRUE(shell.restartLocker()) << shell.error();
    if (d.restartSaid) {
      ASSERT_TRUE(host.waitSaid(std::string("session locks come from ") + d.lockSource, ++heard)) << host.child().err;
    }
  };
  if (d.unlockCommand.empty()) {
    restartLocker();
  } else {
    ASSERT_TRUE(shell.run(d.unlockCommand)) << shell.error();
  }
  ASSERT_TRUE(shell.waitFor([&] { return !d.locked(shell); })) << "the locker stays locked";

  // Unlocked, the middle of each monitor shows its own part of the copies.
  std::vector<imaging::Image> copies;
  for (const auto& f : first) {
    imaging::DecodeResult decoded = imaging::decodeFile(f);
    ASSERT_TRUE(decoded.image) << f;
    copies.push_back(std::move(*decoded.image));
  }
  bool matched = false;
  std::string seen;
  // Up to about 15 s: a loaded machine is slow to unblank and redraw.
  for (int attempt = 0; attempt < 50 && !matched; ++attempt) {
    auto shot = shell.screenshot(std::string(d.option) + "-unlocked");
    ASSERT_TRUE(shot) << shell.error();
    const imaging::DecodeResult screen = imaging::decodeFile(*shot);
    ASSERT_TRUE(screen.image) << screen.error;
    ASSERT_EQ(screen.image->size(), kSpan);
    matched = true;
    seen.clear();
    int x = 0;
    for (std::size_t i = 0; i < kMonitors.size(); ++i) {
      const auto& m = kMonitors[i];
      const imaging::Image& copy = d.spans ? copies.front() : copies[i];
      const int inCopy = d.spans ? x : 0;
      const double want = meanLevel(copy, inCopy + m.width / 4, m.height / 4, m.width / 2, m.height / 2);
      const double got = meanLevel(*screen.image, x + m.width / 4, m.height / 4, m.width / 2, m.height / 2);
      seen += std::to_string(got) + " for " + std::to_string(want) + "; ";
      matched = matched && std::abs(want - got) < 12;
      x += m.width;
    }
    if (!matched) {
      // A locker restarted may blank the screen as it starts: a person's key press unblanks it.
      if (!d.unblankCommand.empty()) shell.run(d.unblankCommand);
      std::this_thread::sleep_for(300ms);
    }
  }
  EXPECT_TRUE(matched) << seen << " screenshot in " << shell.home();

  // The second monitor changes its mode (1024x768, the dummy driver's own): the background is made
  // again for the new layout, without a lock.
  ASSERT_TRUE(shell.run({"xrandr", "--output", "DUMMY1", "--mode", "1024x768"})) << shell.error();
  const auto madeForNewLayout = [&] {
    const std::vector<std::string> files = d.shown(shell);
    if (files.empty() || files.front().rfind(homePrefix, 0) != 0) return false;
    return d.spans ? sizeOf(files.front()) == imaging::Size{2944, 1080}
                   : files.size() == 2 && sizeOf(files[1]) == imaging::Size{1024, 768};
  };
  EXPECT_TRUE(shell.waitFor(madeForNewLayout, 20s)) << ::testing::PrintToString(d.shown(shell)) << host.child().err;
  ASSERT_TRUE(shell.layOutMonitors()) << shell.error();
  EXPECT_TRUE(shell.waitFor([&] {
    const std::vector<std::string> files = d.shown(shell);
    return !files.empty() && sizeOf(files.back()) == (d.spans ? kSpan : kMonitors.back());
  }, 20s)) << ::testing::PrintToString(d.shown(shell));

  // A later lock switches again.
  ASSERT_TRUE(shell.run(d.lockCommand)) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(4)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return showsCopies(first); }, 20s)) << ::testing::PrintToString(d.shown(shell));
  const std::vector<std::string> second = d.shown(shell);

  // The locker restarts (a locked one comes back unlocked): it is heard again and its lock switches.
  restartLocker();
  ASSERT_TRUE(shell.waitFor([&] { return !d.locked(shell); })) << "the restarted locker is locked";
  ASSERT_TRUE(shell.run(d.lockCommand)) << shell.error();
  ASSERT_TRUE(host.waitWallpapers(6)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] { return showsCopies(second); }, 20s))
      << ::testing::PrintToString(d.shown(shell)) << " after " << ::testing::PrintToString(second) << host.child().err;
  EXPECT_EQ(host.quit(), 0) << host.child().err;

  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
  const std::string after = d.settings(shell);
  if (d.programFillsUnset) {
    std::istringstream lines(before);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(after.find(line), std::string::npos) << line;
    EXPECT_EQ(after.find(host.root().string()), std::string::npos) << after;
  } else {
    EXPECT_EQ(after, before) << said;
  }
  EXPECT_EQ(d.lockPicture(shell), lockBefore);
  EXPECT_FALSE(fs::exists(host.root() / "desktop/original-settings.json"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11DesktopReal, ::testing::Values(cinnamon(), mate(), xfce(), lxqt(), budgie()),
                         [](const ::testing::TestParamInfo<X11Desktop>& info) {
                           return std::string(info.param.option);
                         });

}  // namespace
}  // namespace desktop_real
