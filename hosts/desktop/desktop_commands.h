// `lumiroll desktop restore [--root DIR]`: puts back the desktop settings Lumiroll changed.
// `lumiroll desktop resume [--root DIR]`: gives a desktop paused by the user's own pick back to Lumiroll.
// `lumiroll desktop settings [--root DIR]`: the Settings page for the user's device, opened in the
// browser (what the desktop entry runs).
// `lumiroll service enable|disable|status`: the systemd user service that runs Lumiroll in the session;
// status first says which host serves the user's device and what started it. Without a systemd user
// manager, enable and disable say so and point to the autostart entry (status 1), and status says
// which host runs (status 0, or 3 when none does).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "hosts/command_line/commands.h"

namespace hosts::desktop_host {

extern const Subcommand kDesktop;
extern const Subcommand kService;

inline constexpr const char* kServiceUnit = "lumiroll.service";

// Restores the settings saved under `root`; 0 when all are back (or none was saved), 1 otherwise.
int restoreDesktopSettings(const std::filesystem::path& root, std::ostream& out, std::ostream& err);

// Removes the paused note under `root` (the running host hears it); 0, or 1 when it cannot be removed.
int resumeDesktop(const std::filesystem::path& root, std::ostream& out, std::ostream& err);

// The line of a host's event stream that says where it listens: its "url"; none for other lines.
std::optional<std::string> listeningUrl(const std::string& line);

// The systemctl command line of a service action ("enable", "disable", "status"); empty for another.
std::vector<std::string> serviceCommand(const std::string& action);
// Runs it (no shell: the program and its fixed arguments), with this process's standard streams;
// systemctl's exit status, or 1 with the reason on `err` when it cannot be run.
int runServiceAction(const std::string& action, std::ostream& err);

}  // namespace hosts::desktop_host
