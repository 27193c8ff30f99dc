// The demo's temporary device root: a new folder under $TMPDIR (or /tmp), both demos' one way of making it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hosts::demo {

// A new, empty "lumiroll-demo-XXXXXX" folder, or none with the reason ("cannot make a temporary device
// root in /nope: No such file or directory") in `why`.
std::optional<std::filesystem::path> makeTemporaryRoot(std::string* why);

}  // namespace hosts::demo
