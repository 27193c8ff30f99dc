// Which host serves a device root, and what started it: `lumiroll service status` says so, since the
// user service and the session's autostart may each start one (the second ends, not needed).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/session_bus.h"

namespace hosts::desktop_host {

struct RunningHost {
  pid_t pid = 0;
  std::string startedBy;  // "the user service lumiroll.service", ...
};

// The process owning the root's control name on `bus`, or none when no host serves it.
std::optional<RunningHost> runningHost(foundation::SessionBus& bus, const std::filesystem::path& root);

// What started a process, from its /proc/PID/cgroup text: the user service, the session's autostart
// run by systemd (app-...@autostart.service), another unit, or none of these (the autostart entry of a
// session without systemd, or a terminal).
std::string startedByOf(const std::string& cgroup);

// Whether a systemd user manager runs for this user: systemctl --user reaches it through the private
// socket under `runtimeDir` (XDG_RUNTIME_DIR; none or empty: it cannot).
bool userManagerRuns(const char* runtimeDir);

}  // namespace hosts::desktop_host
