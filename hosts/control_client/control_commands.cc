/*
 * Runs one-shot commands against the home-screen host of a device root: each parses its command
 * line, makes one blocking call over the session bus and turns the answer into text and an exit
 * status. A Subcommand's main function goes to callHost, which fills a HostCommand through the
 * command's row builder, connects, and hands the client to a lambda that picks the call.
 * hostCommandLine holds the options the commands share. The status JSON goes on to printStatus,
 * while the other commands print nothing on success.
 */
#include "hosts/control_client/control_commands.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/common/xdg_places.h"
#include "hosts/command_line/standard_options.h"
#include "hosts/control_client/home_screen_client.h"
#include "platform/foundation/session_bus.h"

namespace hosts::control {
namespace {

using Json = nlohmann::ordered_json;

// Carries no closing period because it is used mid-text: in the help details, where further help
// is joined on with a period, and inside the brackets of the connection error.
const char* const kHostHint =
    "the home-screen host of a device root is `lumiroll springboard --root DIR`; without --root, the user's own "
    "device, which `lumiroll springboard` runs by default";

// "10 s", "2.5 s".
std::string timeoutText(std::chrono::milliseconds t) {
  // The division is done in double, so 2500 ms gives 2.5, and the stream drops trailing zeros, so
  // 10000 ms gives "10 s".
  std::ostringstream text;
  text << static_cast<double>(t.count()) / 1000 << " s";
  return text.str();
}

// What a command to the host says on its command line.
struct HostCommand {
  // Stays empty when --root is not given; callHost then puts the default device root in its place.
  std::filesystem::path root;
  bool text = false;
  std::chrono::milliseconds timeout = HomeScreenClient::kDefaultTimeout;
};

// The rows every command to the host parses, with a listener's place, --json and --text, and `more`
// help where the command asks for them.
CommandLine hostCommandLine(const Subcommand& command, HostCommand& into, bool takesListener, bool takesJson,
                            const std::string& more = {}) {
  // The option callbacks keep references into `into`, so it must outlive the returned line and its
  // parsing. The root option is the first row here, which the two changes to options[0] below rely
  // on.
  CommandLine line{std::string(command.name), std::string(command.summary), {rootOption(into.root)}};
  // As `lumiroll springboard` does: no --root is the user's own device.
  line.options[0].required = false;
  line.options[0].help += " (default: " + desktop::defaultDeviceRoot().string() + ")";
  line.options.push_back({"--timeout", "SECONDS",
                          "how long to wait for the host's answer (default: " +
                              std::to_string(HomeScreenClient::kDefaultTimeout.count() / 1000) + ")",
                          [&timeout = into.timeout](const std::string& v) -> std::optional<std::string> {
                            char* end = nullptr;
                            const double seconds = std::strtod(v.c_str(), &end);
                            // strtod stops at the first character it cannot use, so "5s" leaves
                            // `end` on the "s" and is refused. The negated comparison also refuses
                            // NaN, for which `seconds <= 0` would be false; infinity fails the
                            // upper bound.
                            if (v.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400)
                              return "'" + v + "' is no number of seconds (more than 0, at most 86400)";
                            // Rounded up so that a tiny positive wait does not become zero: 0.0001
                            // s is 0.1 ms and gives 1 ms.
                            timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
                            return std::nullopt;
                          }});
  if (takesListener) line.positionals = {"LISTENER"};
  if (takesJson) {
    // Stores nothing, since `text` starts out false and that already means JSON.
    line.options.push_back({"--json", "", "print the status as one JSON object (the default)",
                            [](const std::string&) -> std::optional<std::string> { return std::nullopt; }});
    line.options.push_back({"--text", "", "print the status for a person rather than as one JSON object",
                            [&text = into.text](const std::string&) -> std::optional<std::string> {
                              text = true;
                              return std::nullopt;
                            }});
  }
  line.details = kHostHint;
  if (!more.empty()) line.details += ".\n" + more;
  return line;
}

CommandLine lockCommandLine(HostCommand& into) {
  return hostCommandLine(kLock, into, false, false,
                         "On a desktop host (springboard --desktop) the device follows the session: while the session is\n"
                         "unlocked, this lock switches as a session lock does and the device then unlocks again (the\n"
                         "session itself is not locked), so the session's next lock switches too.");
}
CommandLine unlockCommandLine(HostCommand& into) { return hostCommandLine(kUnlock, into, false, false); }
CommandLine legibilityCommandLine(HostCommand& into) { return hostCommandLine(kLegibility, into, false, false); }
CommandLine activatorCommandLine(HostCommand& into) { return hostCommandLine(kActivator, into, true, false); }
CommandLine statusCommandLine(HostCommand& into) { return hostCommandLine(kStatus, into, false, true); }

// Parses the command line, reaches the host and asks it; the exit status.
int callHost(const Subcommand& command, CommandLine (*commandLine)(HostCommand&), const Args& args,
             const std::function<HomeScreenClient::Answer(HomeScreenClient&, const std::string& listener)>& ask,
             const std::function<void(const std::string& value, bool text)>& show = {}) {
  // Declared before the command line is built, because the option callbacks write into it while
  // parsing.
  HostCommand given;
  std::vector<std::string> positionals;
  // A value here means the command is over, and it becomes the exit status before the bus is
  // touched.
  if (auto status = parseCommandLine(commandLine(given), args, std::cout, std::cerr, &positionals)) return *status;
  std::filesystem::path root = given.root;
  const bool text = given.text;
  const std::chrono::milliseconds timeout = given.timeout;
  if (root.empty()) root = desktop::defaultDeviceRoot();
  const std::string prefix = "lumiroll " + std::string(command.name) + ": ";

  std::string error;
  // The client keeps a reference to this bus and uses it in its destructor, so the bus is declared
  // first and destroyed last.
  auto bus = foundation::SessionBus::connect(g_main_context_default(), "", &error);
  if (!bus) {
    std::cerr << prefix << error << " (" << kHostHint << ", on the session bus)\n";
    return 1;
  }
  HomeScreenClient client(*bus, root);
  client.setTimeout(timeout);
  // Only the activator's lambda reads the listener; for the other commands there is no positional
  // and the string is empty. This call blocks, up to the timeout set above.
  HomeScreenClient::Answer answer = ask(client, positionals.empty() ? std::string() : positionals.front());
  if (answer.error) {
    std::cerr << prefix << *answer.error;
    // Compares the text itself with the constant the client answers with, so the hint about
    // --timeout appears for a missing answer and not for a refusal or an absent host.
    if (*answer.error == kNotAnswering) {
      std::cerr << " (no answer within " << timeoutText(timeout) << "; --timeout SECONDS waits longer)";
    }
    std::cerr << '\n';
    return 1;
  }
  // Only the status command passes a `show`; for the others exit status 0 is the whole answer.
  if (show) show(answer.value, text);
  return 0;
}

// Strings come out without JSON quotes, null as "-", and anything else as its compact JSON, such
// as true or [1,2].
std::string textOf(const Json& value) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

void printScreen(const char* label, const Json& screen) {
  std::cout << label;
  // A null or any other non-object means there is no photo to name, so the line ends here.
  if (!screen.is_object()) {
    std::cout << "not switched since the host started\n";
    return;
  }
  std::cout << textOf(screen["album"]) << " / " << textOf(screen["photo"]) << "  " << textOf(screen["file"]) << '\n';
}

// The status as the host's JSON object, or for a person: screens, timer, moments and why a trigger
// would change nothing first, then each snapshot a key a line.
void printStatus(const std::string& json, bool forAPerson) {
  // With exceptions turned off, text that does not parse gives a discarded value, and the check
  // below then prints the host's answer as it came, even under --text.
  const Json status = Json::parse(json, nullptr, false);
  if (!forAPerson || status.is_discarded()) {
    std::cout << json << '\n';
    return;
  }
  std::cout << "device root      " << textOf(status["root"]) << '\n';
  printScreen("lock screen      ", status["lockScreen"]);
  printScreen("home screen      ", status["homeScreen"]);
  std::cout << "next timer       " << (status["nextTimer"].is_null() ? "not armed" : textOf(status["nextTimer"]))
            << '\n';
  std::string moments;
  // The separator goes in before every entry but the first, so two moments a and b read "a, b".
  for (const auto& m : status["pendingMoments"]) moments += (moments.empty() ? "" : ", ") + textOf(m);
  std::cout << "pending moments  " << (moments.empty() ? "none" : moments) << '\n';
  // Why a trigger would change nothing now, and what the last one did, as the host sees it.
  for (const auto& [label, kind] : {std::pair{"a lock now       ", "lock"}, std::pair{"tempovue now     ", "tempovue"}}) {
    // value() returns a copy, which the const reference keeps alive. A missing kind gives null and
    // reads as "switches"; without "unchanged" at all, no line is printed.
    const Json& reason = status.value("unchanged", Json::object()).value(kind, Json());
    if (status.contains("unchanged")) std::cout << label << (reason.is_object() ? "changes nothing: " + textOf(reason["text"]) : "switches") << '\n';
  }
  if (const Json& last = status.value("lastTrigger", Json()); last.is_object()) {
    std::cout << "last trigger     " << textOf(last["trigger"]) << " at " << textOf(last["at"]) << ": ";
    // A missing count is taken as 0, so it reads as "changed nothing", followed by the reason when
    // the host gave one.
    if (last.value("wallpapers", 0) > 0) std::cout << last["wallpapers"].get<int>() << " wallpapers\n";
    else std::cout << "changed nothing" << (last["reason"].is_object() ? ": " + textOf(last["reason"]["text"]) : "") << '\n';
  }
  for (const char* mode : {"lumiroll", "tempovue"}) {
    if (!status.contains(mode)) continue;
    std::cout << '\n' << mode << " snapshot\n";
    // The ordered JSON type keeps the keys in the order the host wrote them, rather than sorting
    // them.
    for (const auto& [key, value] : status[mode].items()) std::cout << "  " << key << " = " << textOf(value) << '\n';
  }
}

int lockMain(const Args& args) {
  return callHost(kLock, lockCommandLine, args, [](HomeScreenClient& c, const std::string&) { return c.lock(); });
}
int unlockMain(const Args& args) {
  return callHost(kUnlock, unlockCommandLine, args,
                  [](HomeScreenClient& c, const std::string&) { return c.unlock(); });
}
int legibilityMain(const Args& args) {
  return callHost(kLegibility, legibilityCommandLine, args,
                  [](HomeScreenClient& c, const std::string&) { return c.legibility(); });
}
int activatorMain(const Args& args) {
  return callHost(kActivator, activatorCommandLine, args,
                  [](HomeScreenClient& c, const std::string& listener) { return c.activator(listener); });
}
int statusMain(const Args& args) {
  // printStatus is passed as `show`, so it runs only after a successful answer.
  return callHost(kStatus, statusCommandLine, args,
                  [](HomeScreenClient& c, const std::string&) { return c.status(); }, printStatus);
}

}  // namespace

// The header's extern declaration gives these constants external linkage and lets the row builders
// above name them before they are defined. Each builder goes both to callHost and to rowsOf, so a
// change to its options reaches both.
const Subcommand kLock{"lock", "locks the device of a running home-screen host, once its switch has run", lockMain,
                      rowsOf<HostCommand, lockCommandLine>};
const Subcommand kUnlock{"unlock", "unlocks the device of a running home-screen host", unlockMain,
                        rowsOf<HostCommand, unlockCommandLine>};
const Subcommand kLegibility{"legibility", "reports a wallpaper legibility change to a running home-screen host",
                             legibilityMain, rowsOf<HostCommand, legibilityCommandLine>};
const Subcommand kActivator{"activator", "sends an Activator event (a listener name) to a running home-screen host",
                            activatorMain, rowsOf<HostCommand, activatorCommandLine>};
const Subcommand kStatus{"status",
                         "what a running home-screen host shows: each screen's photo, the snapshots, the timer, the moments",
                         statusMain, rowsOf<HostCommand, statusCommandLine>};

}  // namespace hosts::control
