/*
 * Builds the option rows shared by the home-screen hosts, each writing into the caller's options
 * when parsed. A row's function returns an error text, or nothing when it accepted the value.
 */
#include "hosts/home_screen/home_screen_options.h"

#include "hosts/command_line/standard_options.h"

namespace hosts::home_screen {
namespace {

std::optional<std::uint64_t> parseSeed(const std::string& text) {
  // Nineteen digits at most: 9999999999999999999 is still below 2^64, so std::stoull cannot
  // overflow and throw. Signs and spaces are refused, and so are 20-digit numbers that would fit.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

}  // namespace

// The rows hold references to `o`, which must outlive them and stay where it is.
std::vector<Option> homeScreenOptions(HomeScreenHostOptions& o) {
  return {
      rootOption(o.root, o.createRoot),
      createRootOption(o.createRoot),
      photosOption(o.photos),
      {"--seed", "N", "the seed of the random numbers, for runs that repeat (default: a fresh one)",
       [&o](const std::string& v) -> std::optional<std::string> {
         // A refused text also clears a seed set by an earlier --seed.
         o.seed = parseSeed(v);
         if (!o.seed) return "--seed takes a whole number, not '" + v + "'";
         return std::nullopt;
       }},
      {"--bundle-id", "ID", "the bundle identifier of the process (default: com.apple.springboard)",
       [&o](const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "--bundle-id needs an identifier";
         o.bundleIdentifier = v;
         return std::nullopt;
       }},
      screenOption(o.screen, 16384),
      {"--no-activator", "", "run as on a device without Activator installed",
       [&o](const std::string&) -> std::optional<std::string> {
         o.activator = false;
         return std::nullopt;
       }},
      {"--no-warnings", "", "report no warnings about a script's likely mistakes",
       [&o](const std::string&) -> std::optional<std::string> {
         o.warnings = false;
         return std::nullopt;
       }},
  };
}

}  // namespace hosts::home_screen
