/*
 * Turns an argument list into the options of a home-screen host in one pass from left to right.
 * The first argument that cannot be accepted ends the parse with a reason and no options. A
 * repeated built-in value option keeps its last value, and the required root is checked only after
 * the whole list has been read.
 */
#include "hosts/sim/host_options.h"

#include "hosts/common/screen_size.h"

namespace hosts::sim {
namespace {

std::optional<std::uint64_t> parseSeed(const std::string& text) {
  // At most 19 digits keeps the conversion from overflowing: 9999999999999999999 is below 2^64.
  // Seeds of 20 digits are refused even where they would fit.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(text);
}

}  // namespace

std::optional<HomeScreenHostOptions> parseHomeScreenArguments(const std::vector<std::string>& args,
                                                              const std::map<std::string, ExtraOption>& extra,
                                                              std::string* error) {
  HomeScreenHostOptions o;
  bool haveRoot = false;
  auto refuse = [&](const std::string& why) -> std::optional<HomeScreenHostOptions> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-activator") {
      o.activator = false;
      continue;
    }
    const auto own = extra.find(a);
    if (own == extra.end() && a != "--root" && a != "--photos" && a != "--seed" && a != "--bundle-id" &&
        a != "--screen") {
      return refuse("unknown argument '" + a + "'");
    }
    // The next argument is taken as the value whatever it looks like: `--root --seed` makes
    // "--seed" the root.
    if (i + 1 >= args.size()) return refuse(a + " needs a value");
    const std::string& v = args[++i];
    if (own != extra.end()) {
      if (auto why = own->second(v)) return refuse(*why);
    } else if (a == "--root") {
      if (v.empty()) return refuse("--root needs a folder");
      o.root = v;
      haveRoot = true;
    } else if (a == "--photos") {
      o.photos = std::filesystem::path(v);
    } else if (a == "--seed") {
      o.seed = parseSeed(v);
      if (!o.seed) return refuse("--seed takes a whole number, not '" + v + "'");
    } else if (a == "--bundle-id") {
      o.bundleIdentifier = v;
    } else {
      auto screen = parseScreenSize(v, 16384);
      if (!screen) return refuse("--screen takes WIDTHxHEIGHT, not '" + v + "'");
      o.screen = *screen;
    }
  }
  if (!haveRoot) return refuse("--root DIR is required");
  return o;
}

}  // namespace hosts::sim
