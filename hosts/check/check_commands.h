// `lumiroll check` (a device's preferences and photos looked over for mistakes) and `lumiroll keys`
// (the key table for a person).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "hosts/command_line/commands.h"

namespace hosts::check {

extern const Subcommand kCheck;
extern const Subcommand kKeys;

// Looks over the device root, its preferences file and the photos folder; prints the findings on
// `out`, one line each then a summary line (`json`: one JSON object with "findings", each with its
// "finding" and the "key" it is about, if any). Returns 0 when nothing was found, 1 otherwise.
int checkDevice(const std::filesystem::path& root, const std::optional<std::filesystem::path>& photos, std::ostream& out,
                bool json = false);

}  // namespace hosts::check
