// A wallpaper made to fill a monitor exactly: scaled to cover it, the middle kept, so the desktop
// shows it pixel for pixel instead of stretching a picture sized for a phone's screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/imaging/image.h"

namespace desktop {

// The JPEG bytes of `source` covering `monitor`; none, with the reason in `why`, when it cannot be
// read or encoded.
std::optional<std::string> monitorSizedJpeg(const std::filesystem::path& source, imaging::Size monitor,
                                            std::string* why);

}  // namespace desktop
