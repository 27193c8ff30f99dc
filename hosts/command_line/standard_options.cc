/*
 * Builds the option rows that commands share. Each row's `take` writes through a reference
 * captured from the caller, so the caller's variables must outlive the row. Most values are judged
 * as they are taken, but whether the root exists is left to the row's `check`, which runs once
 * --create-root has had its chance to set the shared flag.
 */
#include "hosts/command_line/standard_options.h"

#include <string>

#include "hosts/command_line/screen_size.h"
#include "platform/foundation/time_of_day.h"

namespace hosts {

namespace {

// `create`: the command's --create-root, or null for a command that has none (and so is not told of it).
Option rootOptionOf(std::filesystem::path& root, const bool* create) {
  Option o{"--root", "DIR", "the device root: an existing folder that stands for the device's /",
           [&root](const std::string& v) -> std::optional<std::string> {
             if (v.empty()) return "--root needs a folder";
             root = v;
             return std::nullopt;
           },
           /*required=*/true};
  // Captures the pointer, not the flag's value, which is still unset when the row is built.
  o.check = [&root, create]() -> std::optional<std::string> {
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec)) return std::nullopt;
    // Tested before `create`, so a regular file is refused even with --create-root. The error_code
    // overloads keep a file system error from throwing.
    if (std::filesystem::exists(root, ec)) return "the device root " + root.string() + " is not a folder";
    if (create && *create) return std::nullopt;
    return "the device root " + root.string() + " does not exist" + (create ? " (give --create-root to make it)" : "");
  };
  return o;
}

}  // namespace

Option rootOption(std::filesystem::path& root, const bool& create) { return rootOptionOf(root, &create); }

Option rootOption(std::filesystem::path& root) { return rootOptionOf(root, nullptr); }

Option createRootOption(bool& create) {
  return {"--create-root", "", "make the device root when it does not exist",
          [&create](const std::string&) -> std::optional<std::string> {
            create = true;
            return std::nullopt;
          }};
}

Option photosOption(std::optional<std::filesystem::path>& photos) {
  return {"--photos", "DIR", "the photos folder, one subfolder per album (default: ROOT/var/mobile/Media/Albums)",
          [&photos](const std::string& v) -> std::optional<std::string> {
            if (v.empty()) return "--photos needs a folder";
            photos = std::filesystem::path(v);
            return std::nullopt;
          }};
}

foundation::TimePoint latestClock() {
  // Gives the parser "2150-12-31T23:59:59".
  return *foundation::parseLocalTimestamp(std::to_string(kLastClockYear) + "-12-31T23:59:59");
}

Option clockOption(std::optional<foundation::TimePoint>& clock) {
  return {"--clock", "YYYY-MM-DDTHH:MM", "the local time the run starts at (default: now)",
          [&clock](const std::string& v) -> std::optional<std::string> {
            // The year is checked first: one far out would overflow the clock's conversion.
            const std::string shape = "--clock takes YYYY-MM-DDTHH:MM, not '" + v + "'";
            // With digits throughout, find_first_not_of returns npos, which is not below 4. "20a4"
            // gives 2 and is refused, so stoi below sees exactly four digits and cannot throw.
            if (v.size() < 4 || v.find_first_not_of("0123456789") < 4) return shape;
            const int year = std::stoi(v.substr(0, 4));
            if (year < kFirstClockYear || year > kLastClockYear) {
              return "--clock takes a year from " + std::to_string(kFirstClockYear) + " to " +
                     std::to_string(kLastClockYear) + ", not '" + v + "'";
            }
            clock = foundation::parseLocalTimestamp(v);
            if (!clock) return shape;
            return std::nullopt;
          }};
}

Option screenOption(imaging::Size& screen, int maxSide) {
  // The default shown is read from `screen` now, so the caller must set it before building the
  // row.
  return {"--screen", "WxH",
          "the screen in pixels (default: " + std::to_string(screen.width) + "x" + std::to_string(screen.height) + ")",
          [&screen, maxSide](const std::string& v) -> std::optional<std::string> {
            // Parsed into a temporary, so a refused value leaves `screen` as it was.
            auto parsed = parseScreenSize(v, maxSide);
            if (!parsed) return "--screen takes WIDTHxHEIGHT in pixels, not '" + v + "'";
            screen = *parsed;
            return std::nullopt;
          }};
}

}  // namespace hosts
