#include "desktop/common/monitor_layout.h"

#include <algorithm>

namespace desktop {

imaging::Size spanningSize(const MonitorLayout& layout) {
  imaging::Size span;
  for (const Monitor& m : layout) {
    span.width = std::max(span.width, m.x + m.size.width);
    span.height = std::max(span.height, m.y + m.size.height);
  }
  return span;
}

}  // namespace desktop
