// `lumiroll demo`, the main job: a sample device a person uses from the browser. It makes a device
// root with generated albums, finds the session bus or starts a private one, starts the home-screen
// host (`lumiroll springboard`) and the web Settings app (`lumiroll settings`) on it, prints the address
// to open, and on Ctrl-C or SIGTERM stops them in order, the bus it started after them, and removes the
// root it made unless asked to keep it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace hosts::demo {

struct LiveDemoOptions {
  std::filesystem::path root;  // empty: a new temporary folder, removed at the end unless `keep`
  bool keep = false;
  std::string listen = "127.0.0.1:0";  // the web Settings app's address (port 0: any free one)
};

// Runs until signalled or until a host ends by itself; returns the exit status (0 after a signal, 1
// when the device, the bus or a host cannot be brought up or a host ends by itself). Whatever the
// outcome, the hosts and the bus it started are stopped and the temporary root removed (unless kept).
int runLiveDemo(const LiveDemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hosts::demo
