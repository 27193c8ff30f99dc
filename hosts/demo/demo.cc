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

#include "hosts/command_line/standard_options.h"
#include "hosts/demo/demo_commands.h"
#include "hosts/demo/live_demo.h"
#include "hosts/demo/sample_photos.h"
#include "hosts/demo/scripted_demo.h"
#include "hosts/settings_web/request_rules.h"
#include "hosts/sim/simulator.h"
#include "platform/foundation/time_of_day.h"

namespace hosts::demo {
namespace {


// What the demo's command line says.
struct DemoCommand {
  // Empty means the option was not given; `gallery` below follows the same rule.
  std::filesystem::path root;
  bool scripted = false;
  // Holds what --keep and --listen set. demoMain() copies `keep` to the scripted story as well,
  // while `listen` serves the live demo alone.
  LiveDemoOptions live;
  bool json = false;
  std::filesystem::path gallery;
};

// The option handlers write through references into `into`, so it must outlive the returned
// CommandLine. A handler returns nullopt to accept its value, or the text of the complaint.
CommandLine demoCommandLine(DemoCommand& into) {
  CommandLine line{std::string(kDemo.name), std::string(kDemo.summary), {rootOption(into.root)}};
  // Index 0 is the root option, the sole entry until the others are appended below; an option put
  // before it would be changed in its place.
  line.options[0].required = false;
  line.options[0].help = "the device root to make the sample device in (default: a new temporary folder)";
  line.options.push_back({"--script", "", "run the embedded scripted story on the simulator instead",
                          [&scripted = into.scripted](const std::string&) -> std::optional<std::string> {
                            scripted = true;
                            return std::nullopt;
                          }});
  line.options.push_back({"--keep", "", "keep the temporary device root at the end",
                          [&live = into.live](const std::string&) -> std::optional<std::string> {
                            live.keep = true;
                            return std::nullopt;
                          }});
  line.options.push_back({"--json", "", "with --script: the simulator's JSON events instead of the story",
                          [&json = into.json](const std::string&) -> std::optional<std::string> {
                            json = true;
                            return std::nullopt;
                          }});
  line.options.push_back({"--gallery", "DIR",
                          "with --script: where the numbered copies of the wallpapers and their contact sheet go "
                          "(default: lumiroll-demo-gallery)",
                          [&gallery = into.gallery](const std::string& v) -> std::optional<std::string> {
                            // Refused because demoMain() reads an empty path as "not given" and
                            // would quietly use the default folder.
                            if (v.empty()) return "--gallery needs a folder";
                            gallery = v;
                            return std::nullopt;
                          }});
  line.options.push_back({"--listen", "ADDRESS:PORT", "where the web Settings app listens (default: 127.0.0.1:0, any free port)",
                          [&live = into.live](const std::string& v) -> std::optional<std::string> {
                            // Checked here, before anything starts: the Settings app would refuse it last.
                            std::string why;
                            // The parsed result is used just for this check; the text itself is
                            // stored and passed on.
                            if (!web::parseListenAddress(v, &why)) return why;
                            live.listen = v;
                            return std::nullopt;
                          }});
  line.details = "Without --script: the home-screen host and the web Settings app on the session bus (a private one\n"
                 "when there is none), until Ctrl-C.";
  return line;
}

int demoMain(const Args& args) {
  DemoCommand given;
  // A status here means the run is over, and it becomes the exit code; without one, `given` is
  // filled and the demo goes on.
  if (auto status = parseCommandLine(demoCommandLine(given), args, std::cout, std::cerr)) return *status;
  // Binds by position, so the names must follow the field order of DemoCommand. Swapping `root`
  // with `gallery`, or `scripted` with `json`, would still compile, as their types match.
  auto& [root, scripted, live, json, gallery] = given;
  if (!scripted) {
    // Passed on even when empty, unlike in the scripted branch. `json` and `gallery` are not used
    // on this path.
    live.root = root;
    return runLiveDemo(live, std::cout, std::cerr);
  }
  ScriptedDemoOptions story;
  // Set only when given, so that ScriptedDemoOptions keeps its own default; `gallery` is treated
  // alike.
  if (!root.empty()) story.root = root;
  story.keep = live.keep;
  story.json = json;
  if (!gallery.empty()) story.gallery = gallery;
  return runScriptedDemo(story, std::cout, std::cerr);
}

}  // namespace

// demoCommandLine() reads the name and summary from this object, so it must not be called before
// the object is initialized. Here it is merely named as a template argument, not called.
const Subcommand kDemo{"demo",
                       "a sample device used from the browser: both hosts on the session bus until Ctrl-C (--script: "
                       "the embedded scripted story on the simulator)",
                       demoMain, rowsOf<DemoCommand, demoCommandLine>};

}  // namespace hosts::demo
