// The option rows that several commands share, each written once: the device root, the photos
// folder, the clock and the screen.
#pragma once

#include <filesystem>
#include <optional>

#include "hosts/command_line/options.h"
#include "platform/foundation/run_loop.h"
#include "platform/imaging/image.h"

namespace hosts {

// --root DIR (required): the folder that stands for the device's "/". It must be an existing folder
// unless `create` is set by the time the command line is parsed (--create-root); the one-argument
// form always wants an existing one.
Option rootOption(std::filesystem::path& root, const bool& create);
Option rootOption(std::filesystem::path& root);
// --create-root: lets --root name a folder that does not exist yet; the host makes it.
Option createRootOption(bool& create);
// --photos DIR: the photos folder, by default var/mobile/Media/Albums under the root.
Option photosOption(std::optional<std::filesystem::path>& photos);
// The years a host's clock may show: far enough from the ends of the clock's range that every timer
// the tweak can arm (up to 68 years ahead) stays representable.
inline constexpr int kFirstClockYear = 1900;
inline constexpr int kLastClockYear = 2150;
// The end of kLastClockYear, local time.
foundation::TimePoint latestClock();

// --clock YYYY-MM-DDTHH:MM: the local time the run starts at, by default now; the year from
// kFirstClockYear to kLastClockYear.
Option clockOption(std::optional<foundation::TimePoint>& clock);
// --screen WxH: the screen in pixels, each side from 1 to `maxSide`.
Option screenOption(imaging::Size& screen, int maxSide);

}  // namespace hosts
