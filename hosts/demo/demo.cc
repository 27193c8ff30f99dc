// `lumiroll demo`: the simulator on an embedded sample device and scenario, the README's main job.
// It makes a device root with two albums of generated photos and runs a script that shows Lumiroll
// mode on locks, Activator actions and a day of Tempovue mode. The root is kept so the wallpapers it
// wrote can be looked at.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/standard_options.h"
#include "hosts/demo/demo_commands.h"
#include "hosts/demo/live_demo.h"
#include "hosts/demo/sample_photos.h"
#include "hosts/sim/simulator.h"
#include "platform/foundation/time_of_day.h"

namespace hosts::demo {
namespace {

constexpr const char* kDemoScript = R"(# Lumiroll mode: once the device was unlocked, every lock switches both screens.
set albumNameLockscreenLumiroll string Travel
set albumNameHomescreenLumiroll string Family
post com.dervaki.lumiroll/reloadLumirollSettings
launch
unlock
lock
unlock
lock
# An Activator gesture switches the lock screen, going on with the same sequence.
activator com.dervaki.lumirollevent.switchlockscreenwallpaper
# Blur the home screen only, at radius 12.
set blurEnabledLumiroll bool true
set blurStrengthLumiroll real 12
set blurModeLumiroll int 1
post com.dervaki.lumiroll/reloadLumirollSettings
unlock
lock
# The toggle turns Lumiroll mode off: the next lock switches nothing.
activator com.dervaki.lumirollevent.togglelumirollenabled
unlock
lock
# Tempovue mode: the lock screen every two hours, and both moments of the day.
set albumNameLockscreenTempovue string Travel
set albumNameHomescreenTempovue string Family
set wallpaperModeTempovue int 2
set tempovueTime string 7200
set tempovueEnabled bool true
set tempovueMomentsEnabled bool true
set moments strings 12:30,18:00
post com.dervaki.lumiroll/reloadTempovueSettings
advance 12h
state
)";

int demoMain(const Args& args) {
  std::filesystem::path root;
  bool scripted = false;
  LiveDemoOptions live;
  CommandLine line{std::string(kDemo.name), std::string(kDemo.summary), {rootOption(root)}};
  line.options[0].required = false;
  line.options[0].help = "the device root to make the sample device in (default: a new temporary folder)";
  line.options.push_back({"--script", "", "run the embedded scripted story on the simulator instead",
                          [&scripted](const std::string&) -> std::optional<std::string> {
                            scripted = true;
                            return std::nullopt;
                          }});
  line.options.push_back({"--keep", "", "keep the temporary device root at the end",
                          [&live](const std::string&) -> std::optional<std::string> {
                            live.keep = true;
                            return std::nullopt;
                          }});
  line.options.push_back({"--listen", "ADDRESS:PORT", "where the web Settings app listens (default: 127.0.0.1:0, any free port)",
                          [&live](const std::string& v) -> std::optional<std::string> {
                            live.listen = v;
                            return std::nullopt;
                          }});
  line.details = "Without --script: the home-screen host and the web Settings app on the session bus (a private one\n"
                 "when there is none), until Ctrl-C.";
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr)) return *status;
  if (!scripted) {
    live.root = root;
    return runLiveDemo(live, std::cout, std::cerr);
  }
  if (root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumiroll-demo-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
      std::cerr << "lumiroll demo: cannot make a temporary device root\n";
      return 1;
    }
    root = buffer.data();
  }
  if (auto err = writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 4}, {"Family", 3}})) {
    std::cerr << "lumiroll demo: " << *err << "\n";
    return 1;
  }
  sim::SimOptions options;
  options.root = root;
  options.clock = foundation::parseLocalTimestamp("2026-06-01T08:00");
  options.seed = 1;
  std::istringstream script(kDemoScript);
  const int status = sim::runSimulator(options, script, std::cout, std::cerr);
  std::cerr << "lumiroll demo: the device root, with the wallpapers written, is " << root.string() << "\n";
  return status;
}

}  // namespace

const Subcommand kDemo{"demo",
                       "a sample device used from the browser: both hosts on the session bus until Ctrl-C (--script: "
                       "the embedded scripted story on the simulator)",
                       demoMain};

}  // namespace hosts::demo
