/*
 * Measures one picture laid across the monitors, in layout units or in pixels; a monitor without a
 * pixel size counts by its layout size.
 */
#include "desktop/common/monitor_layout.h"

#include <algorithm>
#include <cmath>

namespace desktop {

imaging::Size spanningSize(const MonitorLayout& layout) {
  imaging::Size span;
  for (const Monitor& m : layout) {
    span.width = std::max(span.width, m.x + m.size.width);
    span.height = std::max(span.height, m.y + m.size.height);
  }
  return span;
}

imaging::Size pixelSize(const Monitor& m) {
  return m.pixels.width > 0 && m.pixels.height > 0 ? m.pixels : m.size;
}

MonitorLayout spanningPixels(const MonitorLayout& layout) {
  // Starting at 1, the scale never shrinks the layout. A monitor 1440 wide with 2880 pixels gives
  // 2, so a neighbour at x 1440, sized 1920x1080, moves to 2880 and becomes 3840x2160.
  double scale = 1;
  for (const Monitor& m : layout) {
    if (m.size.width > 0) scale = std::max(scale, static_cast<double>(pixelSize(m).width) / m.size.width);
  }
  const auto times = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  MonitorLayout drawn;
  for (const Monitor& m : layout) {
    Monitor d = m;
    d.x = times(m.x);
    d.y = times(m.y);
    d.size = {times(m.size.width), times(m.size.height)};
    d.pixels = d.size;
    drawn.push_back(d);
  }
  return drawn;
}

}  // namespace desktop
