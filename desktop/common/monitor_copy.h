// A wallpaper made for a monitor: from the photo itself, at the monitor's size exactly, blurred as
// the device's wallpaper is, so the desktop shows it pixel for pixel instead of enlarging a picture
// fitted to the device's screen. A photo of the monitor's shape fills it (scaled to cover, the middle
// kept); one of the other shape (portrait on a landscape monitor, or the other way) is shown whole,
// centred over a blurred, enlarged copy of itself, as phones show such photos, unless the crop is
// asked for. All through the imaging area.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/common/monitor_layout.h"
#include "platform/imaging/image.h"

namespace desktop {

enum class PhotoFit {
  Whole,  // a photo of the other shape shown whole over a blurred copy of itself
  Fill,   // every photo scaled to cover the monitor and cropped
};

// Whether a photo of `photo`'s size is of the other shape than a monitor of `monitor`'s: one portrait,
// the other landscape (a square one fits either).
bool otherShape(imaging::Size photo, imaging::Size monitor);

// `source` (a photo, or the device's wallpaper file when the photo is not at hand) made for `size` as
// `fit` says, blurred with `blurRadius` as the device's blur takes it. None, with the reason in `why`
// (one line naming the file), when it cannot be read.
std::optional<imaging::Image> monitorImage(const std::filesystem::path& source, imaging::Size size,
                                           std::optional<int> blurRadius, PhotoFit fit, std::string* why);

// One image the size of the layout's span holding each monitor's image at its place, black where no
// monitor is: what a desktop that spans one picture over every monitor shows. `images[i]` is
// layout[i]'s, at its size.
imaging::Image spanningImage(const MonitorLayout& layout, const std::vector<imaging::Image>& images);

// The JPEG bytes of a wallpaper copy; none, with the reason in `why`, when it cannot be encoded.
std::optional<std::string> wallpaperJpeg(const imaging::Image& image, std::string* why);

}  // namespace desktop
