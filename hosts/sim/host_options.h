// The command-line options that every home-screen host takes (the simulator and the real host), and
// their parser. A host adds its own value options through `extra`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/image.h"

namespace hosts::sim {

struct HomeScreenHostOptions {
  std::filesystem::path root;
  std::optional<std::filesystem::path> photos;  // default: var/mobile/Media/Albums under the root
  std::optional<std::uint64_t> seed;            // default: a fresh one per run
  std::string bundleIdentifier = "com.apple.springboard";
  imaging::Size screen{750, 1334};
  bool activator = true;
};

// A host's own option that takes a value: takes the value, returns the reason it is refused, or none.
using ExtraOption = std::function<std::optional<std::string>(const std::string& value)>;

// --root DIR (required), --photos DIR, --seed N, --bundle-id ID, --screen WxH, --no-activator, and the
// options of `extra` by name. None, with the reason in `error`, for a malformed command line.
std::optional<HomeScreenHostOptions> parseHomeScreenArguments(const std::vector<std::string>& args,
                                                              const std::map<std::string, ExtraOption>& extra,
                                                              std::string* error);

}  // namespace hosts::sim
