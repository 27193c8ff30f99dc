// The user's monitors as the desktop lays them out: each one's place and size in the desktop's
// coordinates, the primary one first, and the monitor's own pixels, which a scaled monitor (a HiDPI
// laptop at 200%) has more of than it covers in the layout.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/imaging/image.h"

namespace desktop {

struct Monitor {
  std::string id;  // what the desktop calls it: a connector ("Meta-0", "eDP-1"), a Plasma desktop's id
  int x = 0;
  int y = 0;
  imaging::Size size;  // in the layout's coordinates
  bool primary = false;
  imaging::Size pixels{};  // its mode as it is turned; empty when the desktop does not say (then `size`)
  bool operator==(const Monitor&) const = default;
};

using MonitorLayout = std::vector<Monitor>;

inline bool portrait(const Monitor& m) { return m.size.height > m.size.width; }

// The pixels a copy for the monitor has, so that it is shown pixel for pixel.
imaging::Size pixelSize(const Monitor& m);

// The rectangle holding every monitor, from the desktop's origin: the size of one image that spans them.
imaging::Size spanningSize(const MonitorLayout& layout);

// The layout as a picture spanning it is drawn: every place and size times the largest of the
// monitors' scales (pixels per layout unit), so the most scaled monitor shows it pixel for pixel and
// the others no coarser. Each monitor's `size` is then the pixels of its part of the picture.
MonitorLayout spanningPixels(const MonitorLayout& layout);

}  // namespace desktop
