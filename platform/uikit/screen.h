// UIScreen: the main screen. Its bounds are in points: the panel's pixels divided by the scale.
#pragma once

#include "platform/uikit/geometry.h"

namespace uikit {

class Screen {
 public:
  // A panel of widthPixels x heightPixels at `scale` pixels per point (scale below 1 counts as 1).
  Screen(int widthPixels, int heightPixels, double scale = 2.0);

  Rect bounds() const { return bounds_; }
  double scale() const { return scale_; }

 private:
  Rect bounds_;
  double scale_;
};

}  // namespace uikit
