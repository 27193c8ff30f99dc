// The command-line options that every home-screen host takes (the simulator and the real host), as
// rows of the one option parser; a host adds its own rows after them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/command_line/options.h"
#include "platform/imaging/image.h"
#include "platform/springboard/environment.h"

namespace hosts::home_screen {

struct HomeScreenHostOptions {
  std::filesystem::path root;
  bool createRoot = false;                      // the root may be missing: the host makes it
  std::optional<std::filesystem::path> photos;  // default: var/mobile/Media/Albums under the root
  std::optional<std::uint64_t> seed;            // default: a fresh one per run
  std::string bundleIdentifier{springboard::kHomeScreenBundleIdentifier};
  imaging::Size screen{750, 1334};
  bool activator = true;
  bool warnings = true;  // a script's likely mistakes are reported (never changing what runs)
};

// --root DIR (required), --create-root, --photos DIR, --seed N, --bundle-id ID, --screen WxH, --no-activator,
// --no-warnings, bound to `o`.
std::vector<Option> homeScreenOptions(HomeScreenHostOptions& o);

}  // namespace hosts::home_screen
