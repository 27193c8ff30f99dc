// Lumiroll against Debian 12's sway, headless (its own headless backend, two outputs: 1920x1080 and
// 1280x720 to its right), run as an unprivileged user as sway requires, locks coming from a logind
// stand-in on the private system bus (as swayidle runs swaylock on logind's Lock). As a person's run
// goes: the first lock switches, each output shows a copy of its own at its size (a screenshot of
// each output's middle), a later lock switches again, and restore gives the user's configured
// background back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/imaging/decode.h"
#include "real_host.h"
#include "shell_session.h"

namespace desktop_real {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The background each output's swaybg shows, from swaybg's command line (sway gives it every output's
// "-o OUTPUT -i FILE", "*" for those of no entry of their own), for the session's outputs.
std::vector<std::string> swaybgFiles(ShellSession& shell, const std::vector<std::string>& outputs) {
  std::map<std::string, std::string> images;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.rfind("swaybg", 0) != 0 || cmdline.find(shell.home().string()) == std::string::npos) continue;
    std::vector<std::string> args;
    for (std::size_t at = 0; at < cmdline.size();) {
      const auto end = cmdline.find('\0', at);
      args.push_back(cmdline.substr(at, end - at));
      at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    std::string output;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-o" || args[i] == "--output") output = args[i + 1];
      if (args[i] == "-i" || args[i] == "--image") images[output] = args[i + 1];
    }
  }
  std::vector<std::string> shown;
  for (const auto& o : outputs) shown.push_back(images.count(o) ? images[o] : images["*"]);
  return shown;
}

TEST(SwayReal, FirstLockSwitchesEachOutputShowsItsPhotoAndRestoreGivesTheUsersBack) {
  ASSERT_TRUE(fs::exists(program())) << "build the lumiroll target first";
  const std::vector<imaging::Size> outputs{{1920, 1080}, {1280, 720}};
  const std::vector<std::string> names{"HEADLESS-1", "HEADLESS-2"};
  ShellSession shell;
  ASSERT_TRUE(shell.ready()) << shell.error();
  const fs::path mine = shell.unprivilegedHome() / "mine.png";
  ASSERT_TRUE(shell.run({"convert", "-size", "64x64", "xc:navy", mine.string()})) << shell.error();
  ASSERT_TRUE(shell.startSway(outputs, "xwayland disable\noutput * bg " + mine.string() + " fill\n")) << shell.error();
  ASSERT_TRUE(shell.waitFor([&] { return swaybgFiles(shell, names) == std::vector<std::string>(2, mine.string()); }, 20s))
      << ::testing::PrintToString(swaybgFiles(shell, names));

  const std::string status = shell.run({program().string(), "desktop", "status"}).value_or(shell.error());
  for (const char* line : {"desktop: sway\n", "monitor HEADLESS-1: 1920x1080 at 0,0 (primary)\n",
                           "monitor HEADLESS-2: 1280x720 at 1920,0\n", "locks: from logind\n"}) {
    EXPECT_NE(status.find(line), std::string::npos) << line << " in:\n" << status;
  }

  Host host(shell, "sway");
  ASSERT_TRUE(host.waitSaid("session locks come from logind")) << host.child().err;
  EXPECT_TRUE(host.said("the screen is the monitor's, 1920x1080")) << host.child().err;
  const std::string homePrefix = (host.root() / "desktop/wallpapers/home-").string();
  const auto shownCopies = [&] {
    const std::vector<std::string> files = swaybgFiles(shell, names);
    for (const auto& f : files) {
      if (f.rfind(homePrefix, 0) != 0) return std::vector<std::string>{};
    }
    return files;
  };

  ASSERT_TRUE(shell.lockSession(true));
  ASSERT_TRUE(host.waitWallpapers(2)) << host.child().out << host.child().err;
  ASSERT_TRUE(host.waitSaid("wallpapers are shown on the sway desktop")) << host.child().err;
  EXPECT_TRUE(host.waitSaid("sway's lock screen is swaylock's")) << host.child().err;
  std::vector<std::string> first;
  ASSERT_TRUE(shell.waitFor([&] { return !(first = shownCopies()).empty(); }, 20s))
      << ::testing::PrintToString(swaybgFiles(shell, names));
  for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(sizeOf(first[i]), outputs[i]) << first[i];
  ASSERT_TRUE(shell.lockSession(false));

  // Each output's middle shows the copy made at its size.
  bool matched = false;
  std::string seen;
  for (int attempt = 0; attempt < 20 && !matched; ++attempt) {
    auto shot = shell.screenshot("sway-unlocked");
    ASSERT_TRUE(shot) << shell.error();
    const imaging::DecodeResult screen = imaging::decodeFile(*shot);
    ASSERT_TRUE(screen.image) << screen.error;
    ASSERT_EQ(screen.image->size(), (imaging::Size{3200, 1080}));
    matched = true;
    seen.clear();
    int x = 0;
    for (const auto& m : outputs) {
      const imaging::DecodeResult decoded = imaging::decodeFile(first[&m - outputs.data()]);
      ASSERT_TRUE(decoded.image);
      const double want = meanLevel(*decoded.image, m.width / 4, m.height / 4, m.width / 2, m.height / 2);
      const double got = meanLevel(*screen.image, x + m.width / 4, m.height / 4, m.width / 2, m.height / 2);
      seen += std::to_string(got) + " for " + std::to_string(want) + "; ";
      matched = matched && std::abs(want - got) < 12;
      x += m.width;
    }
    if (!matched) std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(matched) << seen;

  // The second output turned a quarter: its copy is made again for its new shape.
  ASSERT_TRUE(shell.run({"swaymsg", "-s", shell.environmentValue("SWAYSOCK"), "output HEADLESS-2 transform 90"}))
      << shell.error();
  ASSERT_TRUE(shell.waitFor([&] {
    const auto now = shownCopies();
    return !now.empty() && sizeOf(now[1]) == imaging::Size{720, 1280};
  }, 20s)) << ::testing::PrintToString(swaybgFiles(shell, names)) << host.child().err;

  ASSERT_TRUE(shell.lockSession(true));
  ASSERT_TRUE(host.waitWallpapers(4)) << host.child().out << host.child().err;
  ASSERT_TRUE(shell.waitFor([&] {
    const auto now = shownCopies();
    return !now.empty() && now.front() != first.front();
  }, 20s)) << ::testing::PrintToString(swaybgFiles(shell, names));
  ASSERT_TRUE(shell.lockSession(false));
  EXPECT_EQ(host.quit(), 0) << host.child().err;

  std::string said;
  EXPECT_EQ(restore(shell, host.root(), &said), 0) << said;
  EXPECT_TRUE(shell.waitFor([&] { return swaybgFiles(shell, names) == std::vector<std::string>(2, mine.string()); }, 20s))
      << ::testing::PrintToString(swaybgFiles(shell, names));
  EXPECT_FALSE(fs::exists(host.root() / "desktop/original-settings.json"));
}

}  // namespace
}  // namespace desktop_real
