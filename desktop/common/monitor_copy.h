// A wallpaper made for a monitor: from the photo itself, filling the monitor exactly (scaled to cover
// it, the middle kept), blurred as the device's wallpaper is, so the desktop shows it pixel for pixel
// instead of enlarging a picture fitted to the device's screen. All through the imaging area.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/common/monitor_layout.h"
#include "platform/imaging/image.h"

namespace desktop {

// `source` (a photo, or the device's wallpaper file when the photo is not at hand) filling `size`,
// blurred with `blurRadius` as the device's blur takes it. None, with the reason in `why` (one line
// naming the file), when it cannot be read.
std::optional<imaging::Image> monitorImage(const std::filesystem::path& source, imaging::Size size,
                                           std::optional<int> blurRadius, std::string* why);

// One image the size of the layout's span holding each monitor's image at its place, black where no
// monitor is: what a desktop that spans one picture over every monitor shows. `images[i]` is
// layout[i]'s, at its size.
imaging::Image spanningImage(const MonitorLayout& layout, const std::vector<imaging::Image>& images);

// The JPEG bytes of a wallpaper copy; none, with the reason in `why`, when it cannot be encoded.
std::optional<std::string> wallpaperJpeg(const imaging::Image& image, std::string* why);

}  // namespace desktop
