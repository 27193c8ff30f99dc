// The option rows that several commands share, each written once: the device root, the photos
// folder, the clock and the screen.
#pragma once

#include <filesystem>
#include <optional>

#include "hosts/common/options.h"
#include "platform/foundation/run_loop.h"
#include "platform/imaging/image.h"

namespace hosts {

// --root DIR (required): the folder that stands for the device's "/".
Option rootOption(std::filesystem::path& root);
// --photos DIR: the photos folder, by default var/mobile/Media/Albums under the root.
Option photosOption(std::optional<std::filesystem::path>& photos);
// --clock YYYY-MM-DDTHH:MM: the local time the run starts at, by default now.
Option clockOption(std::optional<foundation::TimePoint>& clock);
// --screen WxH: the screen in pixels, each side from 1 to `maxSide`.
Option screenOption(imaging::Size& screen, int maxSide);

}  // namespace hosts
