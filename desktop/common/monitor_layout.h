// The user's monitors as the desktop lays them out: each one's place and size in the desktop's
// coordinates, the primary one first.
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
  imaging::Size size;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

using MonitorLayout = std::vector<Monitor>;

inline bool portrait(const Monitor& m) { return m.size.height > m.size.width; }

// The rectangle holding every monitor, from the desktop's origin: the size of one image that spans them.
imaging::Size spanningSize(const MonitorLayout& layout);

}  // namespace desktop
