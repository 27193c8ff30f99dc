#include "hosts/springboard/springboard_host.h"

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <variant>

#include "hosts/command_line/line_text.h"
#include "hosts/control_server/home_screen_on_bus.h"
#include "hosts/home_screen/home_screen_session.h"
#include "hosts/home_screen/script.h"
#include "hosts/springboard/input_lines.h"
#include "hosts/springboard/root_lock.h"
#include "platform/foundation/clock_watch.h"
#include "platform/foundation/darwin_bus_transport.h"
#include "platform/foundation/glib_run_loop.h"
#include "platform/foundation/signal_watch.h"

namespace hosts::springboard_host {
namespace {


struct Quit {};

// `quit`, or a line of the simulator's language.
std::variant<Quit, home_screen::ParsedLine> parseHostLine(std::string_view line) {
  const std::string_view word = trimBlanks(line);
  if (word == "quit") return Quit{};
  if (word.substr(0, 5) == "quit " || word.substr(0, 5) == "quit\t") {
    return home_screen::ParsedLine{std::nullopt, "quit takes no argument"};
  }
  return home_screen::parseLine(line);
}

}  // namespace

CommandLine springboardCommandLine(SpringboardOptions& options) {
  CommandLine line{std::string(kSubcommand.name), std::string(kSubcommand.summary),
                   home_screen::homeScreenOptions(options)};
  desktop_host::addDesktopOptions(line, options.desktop);
  line.options.push_back({"--unless-running", "",
                          "when a home-screen host already runs for the root, say so and end with status 0 (how the "
                          "user service and the autostart entry start it)",
                          [&options](const std::string&) -> std::optional<std::string> {
                            options.unlessRunning = true;
                            return std::nullopt;
                          }});
  line.input = "< commands";
  // The simulator's commands but `advance` (time passes by itself), and `quit`.
  static const std::vector<ScriptCommandHelp> commands = [] {
    std::vector<ScriptCommandHelp> all;
    for (const ScriptCommandHelp& c : home_screen::scriptCommands()) {
      if (c.name != "advance" && c.name != "launch") all.push_back(c);
    }
    all.push_back({"quit", "", "ends the host once the work in hand has run", "quit"});
    return all;
  }();
  line.details = scriptHelp(commands) + R"(
The host launches by itself and takes commands from standard input as they arrive; each home-screen
command runs once the work of the one before has run, while set, unset, prefs-file and post (other
processes) follow each other at once. Events are printed as `lumiroll sim` prints them, "t" being the
real local time. The interval timer fires on the wall clock.

example:
  { printf 'set albumNameLockscreenTempovue string Travel\n'
    printf 'set tempovueTime string 2\nset tempovueEnabled bool true\n'
    printf 'post com.dervaki.lumiroll/reloadTempovueSettings\n'
    sleep 5; echo quit; } | lumiroll springboard --root ROOT
)";
  return line;
}

int runSpringboard(const SpringboardOptions& given, int input, std::ostream& out, std::ostream& err) {
  const std::string prefix = "lumiroll " + std::string(kSubcommand.name) + ": ";
  SpringboardOptions options = given;
  const desktop::DesktopChoice desktopChoice = desktop_host::applyUserDefaults(options, options.desktop);
  std::error_code ec;
  std::filesystem::create_directories(options.root, ec);
  if (ec) {
    err << prefix << "cannot create the device root " << options.root << ": " << ec.message() << '\n';
    return 1;
  }
  // A second host of the root is refused before it touches anything, bus or none.
  RootLock::Outcome locked = RootLock::Outcome::Failed;
  std::string lockFailure;
  auto rootLock = RootLock::take(options.root, &locked, &lockFailure);
  if (locked == RootLock::Outcome::Held) {
    err << prefix << "a home-screen host already runs for " << foundation::canonicalDeviceRoot(options.root) << '\n';
    return options.unlessRunning ? 0 : 1;
  }
  if (!rootLock) {
    err << prefix << lockFailure << '\n';
    return 1;
  }
  foundation::GlibRunLoop loop;
  // SIGINT and SIGTERM end the host as `quit` does, and the work in hand runs first, so a switch
  // under way writes its whole file. Watched from the start: one arrival before the loop runs ends
  // the run at once.
  bool signalled = false;
  auto onSignal = [&] {
    signalled = true;
    loop.quit();
  };
  foundation::SignalWatch interrupt(loop, SIGINT, onSignal);
  foundation::SignalWatch terminate(loop, SIGTERM, onSignal);
  desktop_host::DesktopAttachment desktop(desktopChoice, loop, err, prefix);
  desktop.takeMonitorSize(options, options.desktop.screenGiven);
  home_screen::HomeScreenSession session(options, loop, out);
  if (auto error = session.loadTweak()) {
    err << prefix << *error << '\n';
    return 1;
  }
  desktop.attach(session, options, options.desktop);
  // On the session bus, the Settings app's posts reach the tweak and `lumiroll lock` and the others
  // reach the host; a machine that names none (no session at all) runs the host by itself, as before.
  auto onBus = control::HomeScreenOnBus::join(session, loop, options.root);
  if (!onBus.host && !onBus.noBus) {
    err << prefix << onBus.error << '\n';
    return onBus.taken && options.unlessRunning ? 0 : 1;
  }
  if (onBus.host) onBus.host->onStopDesktop([&desktop] { desktop.stopShowing(); });
  if (!onBus.host) {
    err << prefix << onBus.error << ": lock, unlock, legibility, activator and status will not reach this host, "
        << "only its standard input\n";
  }
  foundation::ClockWatch clockWatch(loop);
  clockWatch.addListener([&session](foundation::ClockWatch::Change) { session.process().clockChanged(); });
  loop.runUntilIdle();
  // A real home screen launches by itself, once the substrate has loaded the tweak.
  session.process().launch();
  desktop.followSessionLocks(session);

  int status = 0;
  int number = 0;
  session.onWarning([&](const std::string& text) {
    err << prefix << "line " << number << ": warning: " << text << '\n';
  });
  // A host that stays up: a bad or refused line is reported and skipped.
  auto refuse = [&](const std::string& line, const std::string& why) {
    err << scriptLineError(kSubcommand.name, number, why, line) << '\n';
    return true;
  };
  InputLines lines(
      loop, input,
      // As in the simulator, the home screen's main loop runs before and after each of its own
      // commands, and the commands of other processes follow each other at once.
      [](const std::string& line) {
        auto parsed = parseHostLine(line);
        if (std::holds_alternative<Quit>(parsed)) return true;
        const std::optional<home_screen::Command>& command = std::get<home_screen::ParsedLine>(parsed).command;
        return command && !home_screen::HomeScreenSession::isOtherProcess(*command);
      },
      [&](const std::string& line) {
        ++number;
        auto parsed = parseHostLine(line);
        if (std::holds_alternative<Quit>(parsed)) {
          loop.quit();
          return false;
        }
        const home_screen::ParsedLine& command = std::get<home_screen::ParsedLine>(parsed);
        if (!command.error.empty()) return refuse(line, command.error);
        if (!command.command) return true;
        if (auto refused = session.run(*command.command)) return refuse(line, *refused);
        return true;
      },
      // The end of the input does not end the host: it runs on until `quit`, SIGINT or SIGTERM.
      [&](const std::optional<std::string>& error) {
        if (error) err << prefix << "input after line " << number << ": " << *error << '\n';
      });
  loop.run();
  if (signalled) loop.runUntilIdle();
  desktop.keepPendingPlaces();
  return status;
}

}  // namespace hosts::springboard_host
