/*
 * Asks the bus daemon which process owns a device root's control name, then reads that process's
 * cgroup file to tell what started it. The lookup hands only text to startedByOf, which therefore
 * needs neither a bus nor a live process. userManagerRuns stands apart and looks only at the file
 * system.
 */
#include "hosts/desktop/running_host.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "hosts/control_client/control_interface.h"
#include "hosts/desktop/desktop_commands.h"
#include "platform/foundation/darwin_bus_transport.h"

namespace hosts::desktop_host {

std::optional<RunningHost> runningHost(foundation::SessionBus& bus, const std::filesystem::path& root) {
  const std::string name = control::busNameForRoot(foundation::canonicalDeviceRoot(root));
  GVariant* reply = g_dbus_connection_call_sync(bus.connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return std::nullopt;  // the name has no owner
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  RunningHost host{static_cast<pid_t>(pid), ""};
  std::ifstream in("/proc/" + std::to_string(pid) + "/cgroup");
  std::stringstream text;
  // A cgroup file that cannot be opened leaves the text empty, and startedByOf then answers that
  // there is no service.
  text << in.rdbuf();
  host.startedBy = startedByOf(text.str());
  return host;
}

std::string startedByOf(const std::string& cgroup) {
  // The innermost unit of the process's cgroup path: the last ".service" component.
  std::string unit;
  std::istringstream lines(cgroup);
  for (std::string line; std::getline(lines, line);) {
    std::size_t start = 0;
    for (std::size_t slash; start <= line.size(); start = slash + 1) {
      slash = line.find('/', start);
      // The rest of the line is its last part; start then becomes size + 1, which ends the loop.
      if (slash == std::string::npos) slash = line.size();
      const std::string part = line.substr(start, slash - start);
      // The part must be longer than the 8 characters of ".service", so a bare suffix is no unit.
      // Later matches overwrite earlier ones, across lines too.
      if (part.size() > 8 && part.compare(part.size() - 8, 8, ".service") == 0) unit = part;
    }
  }
  if (unit == kServiceUnit) return std::string("the user service ") + kServiceUnit;
  if (unit.find("@autostart.service") != std::string::npos) {
    return "the session's autostart, run by systemd as " + unit;
  }
  if (!unit.empty() && unit.rfind("user@", 0) != 0) return "the unit " + unit;
  return "no service: the session's autostart entry, or a terminal";
}

bool userManagerRuns(const char* runtimeDir) {
  if (!runtimeDir || !*runtimeDir) return false;
  struct stat info {};
  const std::string socket = std::string(runtimeDir) + "/systemd/private";
  return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace hosts::desktop_host
