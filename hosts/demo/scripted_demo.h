// The scripted story of `lumiroll demo --script`: the simulator on a sample device, told in plain lines
// as it goes (or as the simulator's JSON events), every wallpaper kept as a numbered copy in a gallery
// folder with an HTML contact sheet of them.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

namespace hosts::demo {

struct ScriptedDemoOptions {
  std::optional<std::filesystem::path> root;  // default: a temporary folder, removed at the end
  std::filesystem::path gallery = "lumiroll-demo-gallery";
  bool json = false;  // the simulator's events instead of the story
  bool keep = false;  // keep the temporary device root
};

// Runs the story; returns the exit status (0, or that of the simulator's failure).
int runScriptedDemo(const ScriptedDemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hosts::demo
