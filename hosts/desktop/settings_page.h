// `lumiroll desktop settings`, what the "Lumiroll Settings" menu entry runs: the Settings app serving
// the device, opened in the browser. One already serving it (found by its address file and still
// answering) is opened; otherwise one is started here, on the usual port or, when that is taken, on a
// free one. Run from a menu nobody sees its standard error, so a failure is also sent as a desktop
// notification when standard error is no terminal.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace hosts::desktop_host {

// Which page of the app the browser opens: the Settings app's, or its device view.
enum class SettingsView { Settings, Device };

// Runs it for `root` (`rootGiven`: named by --root, else the user's own device with the pictures
// folder as its albums); the exit status.
int openSettingsPage(const std::filesystem::path& root, bool rootGiven, SettingsView view, std::ostream& out,
                     std::ostream& err);

// The address of `view` in the app whose address is `url` ("http://HOST:PORT/", with or without a query):
// the device view is its path "device", the query kept.
std::string viewAddress(const std::string& url, SettingsView view);

// Whether an HTTP server answers at `url` ("http://HOST:PORT/..."), within a few seconds.
bool answersHttp(const std::string& url);

// Sends `summary` and `body` as a desktop notification (org.freedesktop.Notifications on the session
// bus); false when there is no bus or no notification service.
bool notifyDesktop(const std::string& summary, const std::string& body);

}  // namespace hosts::desktop_host
