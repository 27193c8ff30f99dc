/*
 * Runs a script of commands against a home-screen session whose time comes from a virtual loop, so
 * the clock moves by command instead of by waiting. runSimulator prepares the root, loads the
 * tweak, feeds each parsed line to Simulator::run and drains the loop at the end. The session and
 * the simulator share that one loop, and the tweak has to load before the first command.
 */
#include "hosts/sim/simulator.h"

#include <chrono>
#include <filesystem>
#include <istream>
#include <map>
#include <ostream>
#include <variant>

#include "hosts/command_line/standard_options.h"
#include "hosts/home_screen/home_screen_session.h"
#include "hosts/home_screen/script.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"

namespace hosts::sim {
namespace fs = std::filesystem;
using namespace home_screen;
namespace {


}  // namespace

// Without a given clock the start is the current time cut to whole seconds: 08:00:00.7 starts at
// 08:00:00.
Simulator::Simulator(const SimOptions& options, std::ostream& out)
    : loop_(options.clock.value_or(std::chrono::floor<std::chrono::seconds>(foundation::Clock::now()))),
      session_(options, loop_, out) {}

std::optional<std::string> Simulator::loadTweak() {
  if (auto error = session_.loadTweak()) return error;
  loop_.drain();
  return std::nullopt;
}

// Draining before and after lets each command meet a settled loop and finish its own consequences.
// A command standing for another process skips both, so work already queued stays queued until a
// later command drains it.
std::optional<std::string> Simulator::run(const Command& command) {
  const bool otherProcess = HomeScreenSession::isOtherProcess(command);
  if (!otherProcess) loop_.drain();
  std::optional<std::string> error;
  if (const auto* advance = std::get_if<Advance>(&command)) {
    // Comparing with the time left avoids a sum that could overflow: with 100 s left, 100 s passes
    // and 101 s is refused, leaving the clock where it was.
    if (advance->by > latestClock() - loop_.now()) {
      error = "advance would take the clock past the end of " + std::to_string(kLastClockYear);
    } else {
      loop_.advance(advance->by);
    }
  } else {
    error = session_.run(command);
  }
  if (!otherProcess) loop_.drain();
  return error;
}

void Simulator::finish() { loop_.drain(); }

CommandLine simCommandLine(SimOptions& options) {
  CommandLine line{std::string(kSubcommand.name), std::string(kSubcommand.summary), homeScreenOptions(options)};
  // Places the clock third in the list, which requires homeScreenOptions to return at least two
  // rows.
  line.options.insert(line.options.begin() + 2, clockOption(options.clock));
  line.input = "< script";
  line.details = scriptHelp(scriptCommands()) + R"(
A `set` stands for the Settings app writing the file: the tweak reads it when the mode's reload is
posted (`post com.dervaki.lumiroll/reloadLumirollSettings` or `.../reloadTempovueSettings`). The keys,
their types and what their values mean: `lumiroll keys`.

Output: one JSON object per line with "t" (the virtual local time) and "event": log, motion, state,
wallpaper, activator, timer, moment, warning. Exit status 0 at the end of the script, 2 for a bad
command line or script line (nothing after it runs), 1 when the device cannot be set up.

example:
  { printf 'set albumNameLockscreenLumiroll string Travel\n'
    printf 'post com.dervaki.lumiroll/reloadLumirollSettings\nunlock\nlock\n'
  } | lumiroll sim --root ROOT --clock 2026-01-05T08:00
)";
  return line;
}

int runSimulator(const SimOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(options.root, ec);
  if (ec) {
    err << "lumiroll " << kSubcommand.name << ": cannot create the device root " << options.root << ": " << ec.message() << '\n';
    return 1;
  }
  Simulator simulation(options, out);
  if (auto error = simulation.loadTweak()) {
    err << "lumiroll " << kSubcommand.name << ": " << *error << '\n';
    return 1;
  }
  int line = 0;
  // `line` is captured by reference and set before each command runs, so a warning names the
  // command in progress; one raised during finish() carries the last command's number.
  simulation.session().onWarning([&](const std::string& text) {
    err << "lumiroll " << kSubcommand.name << ": line " << line << ": warning: " << text << '\n';
  });
  const int status = runScript(kSubcommand.name, script, err, parseLine,
                               [&](const Command& c, int number) {
                                 line = number;
                                 return simulation.run(c);
                               });
  // A failed script returns here without the final drain.
  if (status != 0) return status;
  simulation.finish();
  return 0;
}

}  // namespace hosts::sim
