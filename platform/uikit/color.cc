/*
 * Clamps each colour component on its own, so 1.5 becomes 1 and -0.2 becomes 0.
 */
#include "platform/uikit/color.h"

#include <algorithm>

namespace uikit {

Color Color::colorWithRed(double red, double green, double blue, double alpha) {
  auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return {clamp(red), clamp(green), clamp(blue), clamp(alpha)};
}

}  // namespace uikit
