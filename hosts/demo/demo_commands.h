// The commands of the sample device: the demo, the generated albums, and a measuring tool for checks.
#pragma once

#include "hosts/command_line/commands.h"

namespace hosts::demo {

extern const Subcommand kDemo;
extern const Subcommand kSamplePhotos;
extern const Subcommand kImageStats;

}  // namespace hosts::demo
