/*
 * Carries out the `desktop` and `service` subcommands, which act on the user's desktop and on the
 * systemd user service from outside the host process. Each has a function that builds its command
 * line and a main that parses it, checks the action word and dispatches. Restore and resume share
 * no memory with a running host: restore asks it over the session bus to stop, and resume removes
 * a note under the device root. An unknown action gives status 2.
 */
#include "hosts/desktop/desktop_commands.h"

#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <streambuf>

#include "desktop/common/paused_note.h"
#include "desktop/common/xdg_places.h"
#include "desktop/session/desktop_restore.h"
#include "desktop/session/desktop_status.h"
#include "hosts/command_line/standard_options.h"
#include "hosts/control_client/home_screen_client.h"
#include "hosts/desktop/desktop_host.h"
#include "hosts/desktop/running_host.h"
#include "hosts/desktop/settings_page.h"
#include "hosts/settings_web/settings_web.h"
#include "platform/foundation/darwin_bus_transport.h"
#include "platform/foundation/log.h"
#include "platform/foundation/session_bus.h"

// POSIX leaves this declaration to the program; it hands our environment on to systemctl.
extern char** environ;

namespace hosts::desktop_host {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNoUserManager = "no systemd user manager runs in this session";
constexpr const char* kAutostartEntry = "lumiroll.desktop (in ~/.config/autostart or /etc/xdg/autostart)";

// Either bus may be missing: its connection is then passed as null and the report is printed all
// the same. A missing session bus is mentioned in the output, a missing system bus is not, as it
// gets no log.
int printStatus(const fs::path& root, std::ostream& out) {
  foundation::CallbackLog log([&out](const std::string& text) { out << text << '\n'; });
  auto session = connectBus(G_BUS_TYPE_SESSION, g_main_context_default(), &log);
  auto system = connectBus(G_BUS_TYPE_SYSTEM, g_main_context_default(), nullptr);
  desktop::printDesktopStatus(desktop::desktopStatus(desktop::sessionPlaces(), session ? session->connection() : nullptr,
                                                     system ? system->connection() : nullptr, root),
                              out);
  return 0;
}

// What desktop's command line says.
struct DesktopCommand {
  // Empty means that no --root was given; desktopMain then takes the user's default device.
  fs::path root;
  SettingsView view = SettingsView::Settings;
};

// The --view option writes through a reference into `into`, so that object must outlive the
// returned command line.
CommandLine desktopCommandLine(DesktopCommand& into) {
  CommandLine line{std::string(kDesktop.name), std::string(kDesktop.summary), {rootOption(into.root)}};
  // Counts on the root option being the first in the list; another option put before it would be
  // changed instead.
  line.options[0].required = false;
  line.options[0].help += " (default: " + desktop::defaultDeviceRoot().string() + ")";
  line.options.push_back({"--view", "settings|device", "with settings: the page to open (default: settings)",
                          [&view = into.view](const std::string& v) -> std::optional<std::string> {
                            if (v != "settings" && v != "device") return "--view takes settings or device, not '" + v + "'";
                            view = v == "device" ? SettingsView::Device : SettingsView::Settings;
                            return std::nullopt;
                          }});
  line.positionals = {"restore|resume|settings|status"};
  line.details =
      "restore: puts back each desktop setting Lumiroll changed (the background and lock-screen pictures in\n"
      "GSettings for GNOME, Cinnamon, MATE and Budgie, Xfce's xfconf properties, Plasma's desktop wallpapers,\n"
      "the screen locker's image) as it was before the first change, or as you last set it yourself while\n"
      "Lumiroll ran.\n"
      "resume: a wallpaper you set yourself on the desktop pauses Lumiroll's there (the device's own go on\n"
      "switching); this gives the desktop back to Lumiroll, as a switch from the device view does.\n"
      "settings: opens the Settings page for the device (by default the user's, its albums the subfolders\n"
      "of the pictures folder) in the browser: the Settings app already serving it, else one started here\n"
      "(on 127.0.0.1:7420, or a free port when that is taken) until Ctrl-C.\n"
      "status: the desktop found, how wallpapers are set there, each monitor with its size, the lock source\n"
      "heard, and what this desktop cannot show.";
  return line;
}

// A status from the parser ends the command at once. Past that point action[0] is read unchecked,
// so the parser must have filled the one positional.
int desktopMain(const Args& args) {
  DesktopCommand given;
  const CommandLine line = desktopCommandLine(given);
  std::vector<std::string> action;
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr, &action)) return *status;
  const fs::path& root = given.root;
  const SettingsView view = given.view;
  const fs::path device = root.empty() ? desktop::defaultDeviceRoot() : root;
  if (action[0] == "restore") return restoreDesktopSettings(device, std::cout, std::cerr);
  // Also tells whether the root was named by the user or is the default, which `device` alone no
  // longer shows.
  if (action[0] == "settings") return openSettingsPage(device, !root.empty(), view, std::cout, std::cerr);
  if (action[0] == "resume") return resumeDesktop(device, std::cout, std::cerr);
  if (action[0] == "status") return printStatus(device, std::cout);
  // The names listed in the positional serve as help text, so a wrong word is turned down here,
  // with the usage.
  std::cerr << "lumiroll desktop: unknown action '" << action[0] << "'\n" << usage(line) << '\n';
  return 2;
}

// "home-screen host for ROOT: process N, started by the user service lumiroll.service"; true when one runs.
bool reportRunningHost(const fs::path& root, std::ostream& out) {
  std::string error;
  auto bus = foundation::SessionBus::connect(g_main_context_default(), "", &error);
  // Without a bus the answer is unknown, and the caller gets the same false as for "none runs".
  if (!bus) {
    out << "cannot ask whether a home-screen host runs: " << error << '\n';
    return false;
  }
  const auto host = runningHost(*bus, root);
  if (!host) {
    out << "no home-screen host runs for " << root.string() << '\n';
    return false;
  }
  out << "home-screen host for " << root.string() << ": process " << host->pid << ", started by " << host->startedBy
      << '\n';
  return true;
}

// Reads kService's name when called, while kService only names this function without calling it,
// so the two can refer to each other.
CommandLine serviceCommandLine() {
  CommandLine line{std::string(kService.name), std::string(kService.summary)};
  line.positionals = {"enable|disable|status"};
  line.details = std::string("Runs systemctl --user for ") + kServiceUnit +
                 ": enable starts it now and at each login, disable stops it for good, status says which host "
                 "runs for the user's device (the service, or one the session's autostart started) and shows the "
                 "service. Without a systemd user manager the autostart entry starts Lumiroll at login instead.";
  return line;
}

int serviceMain(const Args& args) {
  const CommandLine line = serviceCommandLine();
  std::vector<std::string> action;
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr, &action)) return *status;
  // An empty command means an unknown action, which keeps the list of actions in serviceCommand
  // alone. Checked before the manager, so a misspelt word gives 2 on a system without systemd as
  // well.
  if (serviceCommand(action[0]).empty()) {
    std::cerr << "lumiroll service: unknown action '" << action[0] << "'\n" << usage(line) << '\n';
    return 2;
  }
  const bool manager = userManagerRuns(std::getenv("XDG_RUNTIME_DIR"));
  if (action[0] == "status") {
    // Told first and in either case, since a host started by autostart can run while the service
    // does not.
    const bool runs = reportRunningHost(desktop::defaultDeviceRoot(), std::cout);
    if (!manager) {
      std::cout << kNoUserManager << ": the autostart entry " << kAutostartEntry << " starts Lumiroll at login\n";
      // With no manager there is no systemctl to ask, so the host found above decides: 0 when one
      // runs, 3 when none does.
      return runs ? 0 : 3;  // systemctl status's "not running"
    }
    std::cout.flush();
  } else if (!manager) {
    // Enable and disable have nothing to act on without a manager, so they fail here before
    // systemctl is tried.
    std::cerr << "lumiroll service: " << kNoUserManager << ", so there is no user service to " << action[0]
              << "; the autostart entry " << kAutostartEntry << " starts Lumiroll at login instead\n";
    return 1;
  }
  return runServiceAction(action[0], std::cerr);
}

}  // namespace

// Taking the note away is the whole request. It is read first because the closing message needs
// its desktop and reason after the file is gone. With no note the status is 0, so a second call
// succeeds too.
int resumeDesktop(const fs::path& root, std::ostream& out, std::ostream& err) {
  const auto note = desktop::readPausedNote(root);
  if (!note) {
    out << "nothing to resume: the desktop's wallpaper is not paused for " << root.string() << '\n';
    return 0;
  }
  if (!desktop::removePausedNote(root)) {
    err << "lumiroll desktop: cannot remove " << desktop::pausedNoteFile(root).string() << '\n';
    return 1;
  }
  // The running host hears the note go and shows its wallpaper at once; one started later shows it at
  // its next switch.
  out << "resumed: the " << note->desktop << " desktop's wallpaper is Lumiroll's again (it was paused: " << note->why
      << ")\n";
  return 0;
}

// Works in a fixed order: see whether anything was saved, stop a running host from showing
// wallpapers, then put the settings back.
int restoreDesktopSettings(const fs::path& root, std::ostream& out, std::ostream& err) {
  // With no file of original values there is nothing to put back, so a running host is left
  // undisturbed.
  if (!fs::exists(desktop::originalSettingsFile(root))) {
    out << "nothing to restore: no desktop setting was changed from " << root.string() << '\n';
    return 0;
  }
  foundation::CallbackLog log([&err](const std::string& text) { err << "lumiroll desktop: " << text << '\n'; });
  std::string error;
  // Plasma's desktops (through its shell) and Xfce's properties (through xfconf) are restored over the
  // session bus; GSettings and the screen locker's file need none of their own.
  auto bus = foundation::SessionBus::connect(g_main_context_default(), "", &error);
  // A host still showing wallpapers would set Lumiroll's again at its next switch, and would not save
  // the user's values again, as it has them already: it stops first, or nothing is restored.
  if (bus) {
    // Only a host serving this same root matters. Without a session bus this step is skipped, and
    // the restore goes on with what needs no bus.
    if (const auto host = runningHost(*bus, root)) {
      control::HomeScreenClient client(*bus, root);
      // Ends only the showing on the desktop; the host process itself goes on running.
      const control::HomeScreenClient::Answer stopped = client.stopDesktop();
      const std::string who = "the home-screen host of " + foundation::canonicalDeviceRoot(root) + " (process " +
                              std::to_string(host->pid) + ", started by " + host->startedBy + ")";
      // Leaves before any setting is touched, so the saved values stay whole for the next try.
      if (stopped.error) {
        err << "lumiroll desktop: " << who << " runs and did not stop showing wallpapers on the desktop ("
            << *stopped.error << "); nothing was restored. Stop it (lumiroll service disable, or kill "
            << host->pid << ") and run lumiroll desktop restore again\n";
        return 1;
      }
      out << who << " no longer shows wallpapers on the desktop (until it restarts)\n";
    }
  }
  // The connection is null when no bus answered.
  const desktop::RestoreResult result = desktop::restoreDesktop(root, bus ? bus->connection() : nullptr, nullptr, log);
  // Three restored and one failed reads "restored 3 desktop settings; 1 could not be, and are kept
  // for another try", with status 1.
  out << "restored " << result.restored << " desktop setting" << (result.restored == 1 ? "" : "s");
  if (result.failed) out << "; " << result.failed << " could not be, and are kept for another try";
  out << '\n';
  return result.failed ? 1 : 0;
}

// Parses with exceptions off, so a line that is not JSON gives a discarded value, which is no
// object, and ends as none. The object test has to come first, as value() throws on anything else.
std::optional<std::string> listeningUrl(const std::string& line) {
  const auto event = nlohmann::json::parse(line, nullptr, false);
  if (!event.is_object() || event.value("event", "") != "listening" || !event.contains("url") ||
      !event["url"].is_string()) {
    return std::nullopt;
  }
  const std::string url = event["url"];
  // Only the host's own web address is handed to the opener.
  if (url.rfind("http://", 0) != 0) return std::nullopt;
  return url;
}

// Each argument is its own string, so nothing needs quoting. With --now, enable and disable act on
// the running service as well as on later logins; --no-pager keeps status from waiting for a key.
std::vector<std::string> serviceCommand(const std::string& action) {
  if (action == "enable") return {"systemctl", "--user", "enable", "--now", kServiceUnit};
  if (action == "disable") return {"systemctl", "--user", "disable", "--now", kServiceUnit};
  if (action == "status") return {"systemctl", "--user", "--no-pager", "status", kServiceUnit};
  return {};
}

// The action must be one that serviceCommand knows, which serviceMain checks first: an empty
// command would leave argv[0] null.
int runServiceAction(const std::string& action, std::ostream& err) {
  std::vector<std::string> command = serviceCommand(action);
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must stay unchanged until the spawn;
  // the null after them ends the list.
  for (auto& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child writes straight to the same output, so text still buffered here would otherwise
  // appear after systemctl's.
  std::cout.flush();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself and does not report through errno, hence
  // strerror(spawned).
  if (spawned != 0) {
    err << "lumiroll service: cannot run systemctl (" << std::strerror(spawned)
        << "); the service needs a systemd user session\n";
    return 1;
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended; only then is it repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Passes systemctl's own exit code through unchanged; a systemctl ended by a signal has none and
  // counts as 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// desktopCommandLine needs a DesktopCommand to write into, so it is wrapped by rowsOf;
// serviceCommandLine takes no argument and is given as it is.
const Subcommand kDesktop{"desktop",
                          "desktop restore|resume|settings|status: puts back the desktop settings Lumiroll "
                          "changed; gives a desktop paused by your own wallpaper back to Lumiroll; opens the "
                          "Settings page; says what Lumiroll finds of the desktop",
                          desktopMain, rowsOf<DesktopCommand, desktopCommandLine>};
const Subcommand kService{"service",
                          "service enable|disable|status: Lumiroll as a systemd user service; which host runs",
                          serviceMain, serviceCommandLine};

}  // namespace hosts::desktop_host
